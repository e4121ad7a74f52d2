#include "core/Store.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kx;

TEST(Store, UsesSqlCipher) {
    test::TTempStore db;
    EXPECT_TRUE(db.Store().ScalarStr("PRAGMA cipher_version", {}, "").startsWith("4.14"));
}

TEST(Store, EncryptedFileShowsNoSchemaAndReopens) {
    test::TTempStore db;
    db.Store().Exec("CREATE TABLE t (a BIGINT)");
    db.Store().Exec("INSERT INTO t VALUES (:a)", {42});
    db.Store().Close();
    EXPECT_FALSE(IsPlainDatabaseFile(db.Store().FileName()));
    ASSERT_TRUE(db.Store().Open());
    EXPECT_EQ(db.Store().ScalarInt("SELECT a FROM t", {}, 0), 42);
}

#include "core/Migrate.h"
#include "core/Store.h"
#include "core/SyncLocal.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kx;

TEST(Migrate, EmptyDatabaseReachesCurrentVersion) {
    test::TTempStore db;
    MigrateSchema(db.Store());
    EXPECT_EQ(SchemaVersion(db.Store()), KSchemaVersion);
    EXPECT_EQ(db.Store().ScalarInt("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'", {}, 0), 57);
}

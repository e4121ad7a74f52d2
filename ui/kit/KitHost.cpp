/*
 * Keeps the one host pointer, without owning it, that KitHost and MarkEdited read.
 */
#include "ui/kit/KitHost.h"

namespace kx {

namespace {

IKXKitHost* GHost = nullptr;

} // namespace

void SetKitHost(IKXKitHost* host) {
    GHost = host;
}

IKXKitHost* KitHost() {
    return GHost;
}

void MarkEdited(QObject* context) {
    if (GHost)
        GHost->MarkEdited(context);
}

} // namespace kx

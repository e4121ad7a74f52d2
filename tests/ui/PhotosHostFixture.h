#pragma once
// The main window on its data folder with a vehicle "Golf", and a host for photo widgets outside any
// page (so that the changes the widgets announce do not rebuild them away). The thumbnail cache
// starts and ends empty.

#include "tests/ui/ShellFixture.h"
#include "ui/Photos.h"
#include "ui/kit/Control.h"
#include "ui/kit/Theme.h"

#include <memory>

namespace kx::test {

class PhotosHostTest : public ShellTest {
protected:
    // Adds the vehicle, starts the window with the arguments and makes the host.
    void Open(const QStringList& arguments = {}) {
        Vehicle = AddVehicle("Golf");
        Start(arguments);
        ThumbCache().Clear();
        Host = std::make_unique<TKXRectangle>();
        Host->SetFill(TKXTheme::WindowBackground);
        Host->SetStroke(0);
    }
    void TearDown() override {
        Host.reset();
        Flush();
        ThumbCache().Clear();
    }

    QString Vehicle;
    std::unique_ptr<TKXRectangle> Host;
};

} // namespace kx::test

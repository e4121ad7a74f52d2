#pragma once
// The page shown for a route that has no registered page class.

#include "ui/Page.h"

namespace kx {

// Tells the user that the page of a route is not part of the program yet. Created by the main
// window's page factory; main thread only.
class TKXPlaceholderPage : public TKXPage {
    Q_OBJECT
public:
    TKXPlaceholderPage(QWidget* parent, const QString& key);

    // The route that had no registered class.
    const QString& Key() const { return FKey; }
    QString Title() const override;
    void BuildContent() override;

private:
    QString FKey;
};

} // namespace kx

#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "screens/app_context.h"
#include "screens/devices/device_openers.h"

namespace zv {

class Navigator;
class SaveNotice;

// The root of the view: theme, right-to-left Arabic, and the gate that picks the home
// screen again on every notification of the store.
class BirsaApp final : public QWidget {
    Q_OBJECT
  public:
    enum class Home { None, Customer, Setup, Login, Shell };

    explicit BirsaApp(AppContext& ctx, QWidget* parent = nullptr);

    Home home() const { return home_; }
    Navigator* navigator() const { return nav_; }
    SaveNotice* saveNotice() const { return notice_; }
    int paletteIndex() const { return palette_; }

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // The window gives the view its focus on every activation: it goes on to the screen shown.
    void focusInEvent(QFocusEvent* e) override;

  private:
    // Closing the window while the last change is not stored asks first.
    void watchWindow();
    QCoro::Task<> askToClose();
    void onStoreChanged();
    void applyPalette();
    void gate();
    void placeFrame();
    bool framed() const;

    AppContext& ctx_;
    DeviceOpeners deviceOpeners_{ctx_};  // the counter's trade-in and plan buttons, while the view lives
    Navigator* nav_;
    SaveNotice* notice_;
    QPointer<QWidget> watched_;  // the window whose closing is watched
    bool asking_ = false;
    bool closeAgreed_ = false;
    Home home_ = Home::None;
    int palette_ = -1;
};

// Installs Qt's own Arabic texts for its standard dialogs and buttons; false when the
// system has none.
bool installQtArabic();

}  // namespace zv

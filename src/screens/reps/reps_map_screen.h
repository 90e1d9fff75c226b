#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "screens/app_context.h"
#include "screens/reps/reps_kit.h"

namespace zv {

class MapView;
class Pill;
class Rep;
class RepTracker;

// A label that shows as much of its text as fits, cut with an ellipsis; text() stays whole.
class ElideLabel final : public QLabel {
  public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// A rep on the map: the first name in a label over a round status mark. Only the label and the
// mark take taps; the rest of its box lets them through to the map.
class RepMarker final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 130, kHeight = 100;
    static constexpr int kDiameter = 36, kSelectedDiameter = 44;
    static constexpr int kAnimationMs = 250;

    explicit RepMarker(QString repId, QWidget* parent = nullptr);
    void set(const Rep& rep, bool selected);
    QString repId() const { return repId_; }
    QString label() const { return label_; }
    bool selected() const { return selected_; }
    // Where the round mark is, in the marker's coordinates.
    QRectF circleRect() const;

  signals:
    void tapped();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QRectF labelRect() const;
    bool hits(const QPointF& p) const;

    QString repId_;
    QString label_;
    Tint color_{colors::grey};
    bool stopped_ = false;
    bool selected_ = false;
    bool pressed_ = false;
    double diameter_ = kDiameter;
    QVariantAnimation* grow_;
};

// A rep's card in the strip under the map.
class RepCard final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 240, kHeight = 118;
    RepCard(QString repId, QWidget* parent = nullptr);
    void set(const Rep& rep, bool selected);
    QString repId() const { return repId_; }
    bool selected() const { return selected_; }
    QString whereText() const { return where_->text(); }

  signals:
    void tapped();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QString repId_;
    Tint color_{colors::grey};
    bool selected_ = false;
    double border_ = 0;  // 0 none .. 1 the full selected border
    QVariantAnimation* fade_;
    reps::StatusCircle* badge_;
    ElideLabel* name_;
    Pill* status_;
    ElideLabel* where_;
    reps::RepFigures figures_;
};

// The live map of the reps: every rep's marker and recent trail, counts on top and a strip of
// cards below. It changes nothing but which rep is selected.
class RepsMapScreen final : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kFocusZoom = 14, kOverviewZoom = 11.2;
    static constexpr double kOverviewLat = 30.035, kOverviewLng = 31.28;

    // With a rep's id the map opens centred on that rep and selects it.
    RepsMapScreen(AppContext& ctx, RepTracker& tracker, QString repId = {}, QWidget* parent = nullptr);

    MapView* map() const { return map_; }
    QString selected() const { return selected_; }
    // Selects the rep and brings it to the middle at the focus zoom; the marker also opens its sheet.
    void select(const QString& repId, bool openSheet = false);

  private:
    const Rep* rep(const QString& id) const;
    void refresh();

    AppContext& ctx_;
    RepTracker& tracker_;
    QString selected_;
    MapView* map_;
    QList<QLabel*> counts_;
    QList<RepMarker*> markers_;
    QList<RepCard*> cards_;
};

}  // namespace zv

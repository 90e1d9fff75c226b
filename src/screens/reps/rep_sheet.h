#pragma once

#include <QWidget>

namespace zv {

class BottomSheet;
class Rep;
class RepTracker;
struct AppContext;

// Opens the rep's sheet (details, a call button and a chat button) and returns at once. The sheet
// follows the tracker: its figures move while it is open.
BottomSheet* showRepSheet(QWidget* context, AppContext& ctx, RepTracker& tracker, const Rep& rep);

}  // namespace zv

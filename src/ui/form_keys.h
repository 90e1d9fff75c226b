#pragma once

// What a form does with Escape, Enter and the focus: asking before typed input is lost, a field
// that keeps its Enter, the focus given back after a dialog or a sheet.

#include <QCoroTask>
#include <functional>

class QKeyEvent;
class QWidget;

namespace zv {

// From here on, leaving the form by its back button or Escape asks first when something was
// typed: a text field holds other text than it does now, or `unsaved` (when given) says so.
// With nothing typed it closes at once. Call it once the form's fields are filled. A dialog or a
// sheet takes it too: its Escape then asks in the same way.
void askBeforeLeaving(QWidget* screen, std::function<bool()> unsaved = {});
// True when the form may go: nothing was typed in it since askBeforeLeaving, or the user agreed
// to lose it ("تخرج من غير ما تحفظ؟").
QCoro::Task<bool> mayLeave(QWidget* form);

// Enter in this field does what the field itself says (a search, a scanner's code) and goes no
// further: it never presses the main action of the dialog or sheet the field is in.
void keepOwnEnter(QWidget* field);
// The key is Enter or Return with no modifier but the keypad's.
bool isEnterKey(const QKeyEvent* e);

// After a dialog or a sheet: the widget that had the focus before gets it back, or else the
// screen shown under it, so that typing and Escape reach the screen again.
void returnFocus(QWidget* before, QWidget* host);

}  // namespace zv

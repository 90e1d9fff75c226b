/*
 * Exercises two dialogs that collect device serials: one picks from devices in stock, the other
 * reads typed text. The picker tests pass in candidates and an optional earlier choice, act
 * through the search field, the rows or the model's check state, then read the result from
 * selection() and the add button. The entry tests first run text through readSerialEntry with a
 * lookup backed by a map, then check that the dialog shows the same counts, warnings and problems.
 * Devices are made by hand, and a test that needs real geometry has to show its dialog itself.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "data/serials.h"
#include "data/store_inside.h"
#include "screens/common/device_dialogs.h"
#include "support/text_probe.h"
#include "ui/bidi.h"
#include "ui/views.h"

namespace zv {
namespace {

// The id is derived from the IMEI, so "111" gives "d-111" and two devices with one IMEI would
// share an id. Passing nullopt as the intake leaves the history empty.
std::shared_ptr<Device> device(const QString& imei,
                               std::optional<DateTime> intake = DateTime(2026, 2, 3, 14, 5)) {
    auto d = std::make_shared<Device>();
    d->id = QStringLiteral("d-") + imei;
    d->imei = imei;
    d->productId = QStringLiteral("p1");
    // The intake date is not a field of its own: it is held as a purchase event, and the row's
    // date text depends on this entry.
    if (intake) d->history.push_back(DeviceEvent{*intake, QStringLiteral("purchase"), {}, {}});
    return d;
}

// Decodes as UTF-8 and returns the same type as selection(), so the two compare directly, order
// included.
std::vector<QString> qs(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) out.push_back(QString::fromUtf8(s));
    return out;
}

class PickDevicesTest : public ::testing::Test {
  protected:
    // The dialog has no parent and is not shown, so the unique_ptr is its sole owner. Tests that
    // click or read drawn text call show() first.
    std::unique_ptr<PickDevicesDialog> open(std::vector<std::shared_ptr<const Device>> candidates,
                                            std::vector<QString> chosen = {}) {
        return std::make_unique<PickDevicesDialog>(nullptr, QStringLiteral("جالاكسي A15"),
                                                   std::move(candidates), std::move(chosen));
    }
    static QLineEdit* search(QDialog& d) { return d.findChild<QLineEdit*>("imeiSearch"); }
    static QPushButton* add(QDialog& d) { return d.findChild<QPushButton*>("add"); }
    static QLabel* empty(QDialog& d) { return d.findChild<QLabel*>("emptyText"); }
    // Reads the rows left after filtering, in list order, so it tells what the query kept and not
    // what is chosen.
    static QStringList shown(PickDevicesDialog& d) {
        QStringList out;
        for (int r = 0; r < d.model()->rowCount(); ++r) out << d.model()->shownDevice(r).imei;
        return out;
    }
    // Goes through setData with the check state role, the way a view's check box does. The row
    // counts within the rows listed at that moment, not within the candidates given.
    static void tick(PickDevicesDialog& d, int row, bool on) {
        d.model()->setData(d.model()->index(row), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
};

TEST_F(PickDevicesTest, NoCandidatesShowsTheEmptyStoreTextAndADisabledButton) {
    auto dlg = open({});
    EXPECT_EQ(empty(*dlg)->text(), QStringLiteral("مفيش أجهزة متاحة من الصنف ده في مخزنك"));
    // isHidden tells whether the label itself was hidden, so it works on a dialog that was never
    // shown, where isVisible would be false either way.
    EXPECT_FALSE(empty(*dlg)->isHidden());
    EXPECT_EQ(add(*dlg)->text(), QStringLiteral("إضافة (0)"));
    EXPECT_FALSE(add(*dlg)->isEnabled());
    // The label wraps the name in invisible direction marks, which have to come off before the
    // texts can be equal.
    EXPECT_EQ(withoutBidiMarks(dlg->findChild<QLabel*>("productName")->text()),
              QStringLiteral("جالاكسي A15"));
}

TEST_F(PickDevicesTest, RowsShowTheImeiAndTheIntakeDate) {
    auto dlg = open({device("356938035643809"), device("111", std::nullopt)});
    auto* m = dlg->model();
    EXPECT_EQ(m->data(m->index(0), DeviceChoiceModel::ImeiRole).toString(),
              QStringLiteral("356938035643809"));
    EXPECT_EQ(m->data(m->index(0), DeviceChoiceModel::IntakeRole).toString(),
              QStringLiteral("دخل 2026/02/03  02:05 PM"));
    // Without a purchase event the date text is empty, not a dash or a made-up date.
    EXPECT_EQ(m->data(m->index(1), DeviceChoiceModel::IntakeRole).toString(), QString());
}

TEST_F(PickDevicesTest, AClickAnywhereOnARowTogglesItsDevice) {
    auto dlg = open({device("356938035643809"), device("356938035643817")});
    dlg->setLayoutDirection(Qt::RightToLeft);
    dlg->show();
    // The row's rectangle is only meaningful once the list has been laid out, so the clicks wait
    // for the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    auto* list = dlg->findChild<QListView*>("deviceList");
    const QRect row = list->visualRect(dlg->model()->index(1));
    // The date line at the row's far end, well away from the check box.
    const QPoint onText(row.left() + row.width() / 3, row.bottom() - 8);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onText);
    EXPECT_EQ(dlg->selection(), qs({"356938035643817"}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onText);
    EXPECT_TRUE(dlg->selection().empty());
    // The check box itself (at the row's start, the right) toggles once, not twice.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 14, row.center().y()));
    // Handled by both the check box and the row, the click would tick and untick at once and leave
    // the selection empty.
    EXPECT_EQ(dlg->selection(), qs({"356938035643817"}));
}

TEST_F(PickDevicesTest, TheIntakeDateReadsAsWrittenInTheRow) {
    auto dlg = open({device("356938035643809")});
    dlg->setLayoutDirection(Qt::RightToLeft);
    dlg->show();
    auto* list = dlg->findChild<QListView*>("deviceList");
    // The row's own text has two spaces after the date and one before PM. The expected strings
    // have none, because they are compared with the probe's text.
    const QString shown = test::shownLeftToRight(list->viewport());
    EXPECT_TRUE(shown.contains(QStringLiteral("2026/02/0302:05PM"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("356938035643809"))) << shown.toStdString();
}

TEST_F(PickDevicesTest, AUsedDeviceIsMarkedBesideNewOnes) {
    auto fresh = device("356938035643809");
    auto used = device("356938035643817");
    used->used = true;
    auto dlg = open({fresh, used});
    dlg->setLayoutDirection(Qt::RightToLeft);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    auto* list = dlg->findChild<QListView*>("deviceList");
    // Both the row rectangles and the drawn boxes are in viewport coordinates, which is what lets
    // a piece of text be matched to its row.
    const QRect rows[] = {list->visualRect(dlg->model()->index(0)), list->visualRect(dlg->model()->index(1))};
    // A mark is counted for the row that holds its centre. Expecting exactly 0 and 1 catches a
    // mark on the wrong row as well as one drawn twice.
    int marks[2] = {0, 0};
    for (const test::DrawnText& t : test::drawnTexts(list->viewport()))
        for (int r = 0; r < 2; ++r)
            if (t.text == QStringLiteral("مستعمل") && rows[r].contains(t.box.center().toPoint())) ++marks[r];
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 1);
    // The mark keeps clear of the IMEI.
    const QString shown = test::shownLeftToRight(list->viewport());
    // If the mark were drawn over the number or cut it short, the fifteen digits would no longer
    // be found in one run.
    EXPECT_TRUE(shown.contains(QStringLiteral("356938035643817"))) << shown.toStdString();
}

TEST_F(PickDevicesTest, TheQueryFiltersInCanonicalForm) {
    auto dlg = open({device("356938035643809"), device("356938035643817"), device("490154203237518")});
    // One dialog serves all the cases, each text replacing the last. Arabic digits are read as
    // Latin ones and separators are dropped, so "35-69/38 035" searches for 356938035. "3809"
    // finds a number by its end, so a match need not be at the start. The "999" case has to stay
    // last, as the checks after the loop read the empty state it leaves.
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"3569", {"356938035643809", "356938035643817"}},
        {"٣٥٦٩", {"356938035643809", "356938035643817"}},
        {"35-69/38 035", {"356938035643809", "356938035643817"}},
        {"3809", {"356938035643809"}},
        {"", {"356938035643809", "356938035643817", "490154203237518"}},
        {"999", {}},
    };
    for (const auto& c : cases) {
        search(*dlg)->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(shown(*dlg), c.shown) << c.typed;
    }
    // Candidates exist, so an empty result names the typed number.
    EXPECT_EQ(empty(*dlg)->text(), QStringLiteral("مفيش جهاز بالرقم ده في مخزنك"));
    EXPECT_FALSE(empty(*dlg)->isHidden());
    // The list and the empty text take turns: when nothing matches, the list itself is hidden.
    EXPECT_TRUE(dlg->findChild<QListView*>("deviceList")->isHidden());
}

TEST_F(PickDevicesTest, EnterTicksOnlyASingleMatchAndAlwaysClearsTheField) {
    auto dlg = open({device("356938035643809"), device("356938035643817")});
    search(*dlg)->setText(QStringLiteral("3569"));  // two matches
    QTest::keyClick(search(*dlg), Qt::Key_Return);
    // With two matches Enter cannot tell which device was meant, so it ticks neither.
    EXPECT_TRUE(dlg->selection().empty());
    EXPECT_EQ(search(*dlg)->text(), QString());
    // Clearing the field also lifts the filter, so both rows are back for the next scan or search.
    EXPECT_EQ(shown(*dlg).size(), 2);

    for (int twice = 0; twice < 2; ++twice) {  // submitting never unticks
        // Typed again in each round, because Enter empties the field. "3817" is the end of just
        // one of the two numbers, which makes it a single match.
        search(*dlg)->setText(QStringLiteral("3817"));
        QTest::keyClick(search(*dlg), Qt::Key_Return);
    }
    EXPECT_EQ(dlg->selection(), qs({"356938035643817"}));
    EXPECT_EQ(add(*dlg)->text(), QStringLiteral("إضافة (1)"));
    EXPECT_TRUE(add(*dlg)->isEnabled());
}

TEST_F(PickDevicesTest, SelectionKeepsGivenSerialsFirstThenTickOrder) {
    // "999" is no longer available: it is not listed but stays chosen and counted.
    auto dlg = open({device("A1"), device("B2"), device("C3")}, qs({"C3", "999", "C3"}));
    // A serial passed in as chosen comes up ticked when its device is among the candidates.
    EXPECT_EQ(dlg->model()->data(dlg->model()->index(2), Qt::CheckStateRole).toInt(), Qt::Checked);
    // C3 was given twice but counts once, so C3 and 999 make 2.
    EXPECT_EQ(add(*dlg)->text(), QStringLiteral("إضافة (2)"));
    tick(*dlg, 1, true);
    tick(*dlg, 0, true);
    // B2 comes before A1 because it was ticked first, although A1 is the higher row.
    EXPECT_EQ(dlg->selection(), qs({"C3", "999", "B2", "A1"}));
    tick(*dlg, 2, false);
    tick(*dlg, 0, false);
    // Unticking takes a serial out and leaves the others in order: C3, 999, B2, A1 without C3 and
    // A1 is 999, B2. The serial with no row has nothing to untick, so it stays.
    EXPECT_EQ(dlg->selection(), qs({"999", "B2"}));
}

TEST_F(PickDevicesTest, UntickingEverythingDisablesAdd) {
    auto dlg = open({device("A1"), device("B2")}, qs({"A1", "B2"}));
    // The choice passed in counts from the start, so the button is enabled before anything is
    // clicked.
    EXPECT_TRUE(add(*dlg)->isEnabled());
    tick(*dlg, 0, false);
    tick(*dlg, 1, false);
    EXPECT_FALSE(add(*dlg)->isEnabled());
    EXPECT_EQ(add(*dlg)->text(), QStringLiteral("إضافة (0)"));
}

// ---- Serial entry

class SerialEntryTest : public ::testing::Test {
  protected:
    // The statuses matter to the reader: the available and repair serials are reported as already
    // registered, while the sold one is accepted.
    SerialEntryTest() {
        registry[QStringLiteral("356938035643809")] = DeviceStatus::available;
        registry[QStringLiteral("490154203237518")] = DeviceStatus::repair;
        registry[QStringLiteral("352099001761481")] = DeviceStatus::sold;
    }
    // Captures the fixture and reads the map at the time of the call, so the lookup must not
    // outlive the test. Each hit makes a new Device carrying just the registered status.
    DeviceLookup lookup() {
        return [this](const QString& s) -> std::shared_ptr<Device> {
            auto it = registry.find(s);
            // Null is how the reader learns that a serial is not registered.
            if (it == registry.end()) return nullptr;
            auto d = device(s);
            d->status = it->second;
            return d;
        };
    }
    std::map<QString, QString> registry;
};

TEST_F(SerialEntryTest, ReadingTheTypedText) {
    // Commas, Arabic commas and line breaks separate serials, while spaces, hyphens and slashes
    // inside one are dropped and letters become capitals, so "ab-1" gives AB1. A part with nothing
    // left is skipped. Each repeat after the first adds a problem, but warnings count every serial
    // that is not a valid IMEI: 111 typed three times gives 2 problems and 3 warnings.
    const struct {
        const char* text;
        std::vector<QString> serials;
        QStringList problems;
        int warnings;
    } cases[] = {
        {"", {}, {}, 0},
        {" - / \n  \n", {}, {}, 0},
        {"111,111", qs({"111", "111"}), {"111 مكتوب مرتين"}, 2},
        {"111\n111\n111", qs({"111", "111", "111"}), {"111 مكتوب مرتين", "111 مكتوب مرتين"}, 3},
        {"35-69 38035643817\r\nab-1،٣٥٢٠٩٩٠٠١٧٦١٤٨١",
         qs({"356938035643817", "AB1", "352099001761481"}),
         {},
         1},
        {"356938035643809\n490154203237518",
         qs({"356938035643809", "490154203237518"}),
         {"356938035643809 متسجل عندك بالفعل", "490154203237518 متسجل عندك بالفعل"},
         0},
        // A registered serial typed twice: the double first, then the registry, at every occurrence.
        {"356938035643809,356938035643809",
         qs({"356938035643809", "356938035643809"}),
         {"356938035643809 متسجل عندك بالفعل", "356938035643809 مكتوب مرتين",
          "356938035643809 متسجل عندك بالفعل"},
         0},
        {"356938035643800", qs({"356938035643800"}), {}, 1},  // wrong check digit: a warning only
    };
    for (const auto& c : cases) {
        const SerialEntry e = readSerialEntry(QString::fromUtf8(c.text), lookup());
        EXPECT_EQ(e.serials, c.serials) << c.text;
        EXPECT_EQ(e.problems, c.problems) << c.text;
        EXPECT_EQ(e.warnings, c.warnings) << c.text;
        // Warnings play no part in acceptance, but an entry with no serials is refused even though
        // it has no problems.
        EXPECT_EQ(e.acceptable(), !c.serials.empty() && c.problems.isEmpty()) << c.text;
    }
}

TEST_F(SerialEntryTest, DialogShowsCountWarningAndAtMostThreeProblems) {
    EnterSerialsDialog dlg(nullptr, QStringLiteral("آيفون 13"), lookup());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("سيريالات آيفون 13"));
    auto* field = dlg.findChild<QPlainTextEdit*>("serials");
    auto* ok = dlg.findChild<QPushButton*>("ok");
    auto* count = dlg.findChild<Pill*>("count");
    auto* warning = dlg.findChild<QLabel*>("warning");
    auto* problems = dlg.findChild<QLabel*>("problems");
    // Nothing typed is not a problem to report, yet it is not acceptable either, so the button is
    // off while the problem text stays hidden.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(problems->isHidden());
    EXPECT_EQ(count->text(), QStringLiteral("عدد الأجهزة: 0"));

    field->setPlainText(QStringLiteral("111,111"));
    // The count includes repeats. It is read straight after setPlainText, so the dialog has to
    // update within the text change itself.
    EXPECT_EQ(count->text(), QStringLiteral("عدد الأجهزة: 2"));
    EXPECT_EQ(warning->text(),
              QStringLiteral("تنبيه: 2 رقم مش بصيغة IMEI (15 رقم). لو ده سيريال جهاز تاني تمام."));
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(problems->text(), QStringLiteral("• 111 مكتوب مرتين"));
    // The repeated serial is what blocks here, not the warning beside it.
    EXPECT_FALSE(ok->isEnabled());

    field->setPlainText(QStringLiteral("1\n1\n1\n1\n1\n1"));  // five problems, three shown, still blocked
    EXPECT_EQ(problems->text(), QStringLiteral("• 1 مكتوب مرتين\n• 1 مكتوب مرتين\n• 1 مكتوب مرتين"));
    EXPECT_FALSE(ok->isEnabled());

    field->setPlainText(QStringLiteral("352099001761481\nSN-77"));  // a sold device may come back
    // SN-77 is not an IMEI and raises the one warning below, which does not stop the entry.
    EXPECT_TRUE(ok->isEnabled());
    // The problem text left by the previous entry has to be hidden again, not just emptied.
    EXPECT_TRUE(problems->isHidden());
    EXPECT_EQ(warning->text(),
              QStringLiteral("تنبيه: 1 رقم مش بصيغة IMEI (15 رقم). لو ده سيريال جهاز تاني تمام."));
}

}  // namespace
}  // namespace zv

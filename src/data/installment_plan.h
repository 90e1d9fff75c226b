#pragma once

// An installment contract: the financed part of a sale spread over monthly dues.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"
#include "platform/date_time.h"

namespace zv {

class Guarantor {
  public:
    QString name;
    QString phone;
    QString idNo;
    QString address;

    bool isEmpty() const { return name.trimmed().isEmpty(); }

    static Guarantor fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class Installment {
  public:
    int index = 0;
    DateTime due;  // local midnight
    double amount = 0;
    double paid = 0;
    std::optional<DateTime> paidAt;  // set when it became fully paid

    bool isPaid() const;
    // Late from the day after its due day: an installment due today is not late.
    bool isLate(const DateTime& now) const;
    // Whole calendar days from the due time to the start of today; 0 unless late.
    int daysLate(const DateTime& now) const;
    bool isDueToday(const DateTime& now) const;

    static Installment fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class InstallmentPlan {
  public:
    QString id;
    qint64 number = 0;
    DateTime createdAt;
    QString customerId;
    QString invoiceId;
    QString customerIdNo;
    double goodsTotal = 0;
    double downPayment = 0;
    double markupPercent = 0;
    double lateFee = 0;
    Guarantor guarantor;
    std::vector<Installment> schedule;
    double lateFeesCollected = 0;

    QString code() const { return QStringLiteral("T-") + QString::number(number); }
    double scheduleTotal() const;
    double paidTotal() const;
    double remaining() const { return scheduleTotal() - paidTotal(); }
    bool closed() const;
    int paidCount() const;
    const Installment* nextDue() const;  // first unpaid, or nullptr
    Installment* nextDue();
    std::vector<const Installment*> late(const DateTime& now) const;
    double markup() const { return scheduleTotal() - (goodsTotal - downPayment); }
    // One fee per installment that is late now or was paid more than a day after its due time,
    // less what was collected; never below 0.
    double lateFeesDue(const DateTime& now) const;

    static std::shared_ptr<InstallmentPlan> fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

// `count` monthly installments for `total`: every one but the last is the same multiple of
// 5 pounds, rounded down; the last takes the rest. Due on the first due date's day of the
// month, clamped to the month's end.
std::vector<Installment> buildSchedule(const DateTime& firstDue, int count, double total);

}  // namespace zv

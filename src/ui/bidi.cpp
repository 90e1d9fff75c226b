#include "ui/bidi.h"

namespace zv {

namespace {

bool strongLtr(QChar c) {
    return c.direction() == QChar::DirL || (c >= u'0' && c <= u'9');
}

bool sign(QChar c) {
    return c == u'-' || c == u'+' || c == u'\u2212';
}

// What may sit between two left-to-right characters of one run.
bool inRun(QChar c) {
    if (strongLtr(c) || c == u' ' || c == u'\u00A0') return true;
    static const QString joiners = QStringLiteral("/:.,-+_()#%@&'\u2212\u060C");
    return joiners.contains(c);
}

bool isBidiControl(QChar c) {
    return (c >= u'\u2066' && c <= u'\u2069') || (c >= u'\u202A' && c <= u'\u202E') || c == u'\u200E' ||
           c == u'\u200F';
}

}  // namespace

QString ltr(const QString& text) {
    return kLri + text + kPdi;
}

QString isolateLtrRuns(const QString& text) {
    for (QChar c : text)
        if (c >= u'\u2066' && c <= u'\u2069') return text;
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const bool startsRun =
            strongLtr(c) || (sign(c) && i + 1 < n && text[i + 1] >= u'0' && text[i + 1] <= u'9');
        // Surrogate pairs (emoji and the like) are never left-to-right letters here.
        if (!startsRun || c.isSurrogate()) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;  // one past the last left-to-right character
        int open = 0;
        bool letters = c.isLetter();
        for (qsizetype j = i + 1; j < n && inRun(text[j]); ++j) {
            // A bracket after a bare number opens a value of its own ("فاتورة 40 (2151.00)"): one
            // run over both would show the amount before the number.
            if (text[j] == u'(' && !letters) break;
            if (text[j] == u'(') ++open;
            if (text[j].isLetter()) letters = true;
            if (text[j] == u')') {
                if (open > 0) {
                    --open;
                    end = j + 1;
                }
                continue;
            }
            if (strongLtr(text[j])) end = j + 1;
        }
        out += kLri;
        out += QStringView(text).mid(i, end - i);
        out += kPdi;
        i = end;
    }
    return out;
}

QString rtlText(const QString& text) {
    return kRlm + isolateLtrRuns(text);
}

QString withoutBidiMarks(QString text) {
    text.removeIf(isBidiControl);
    return text;
}

}  // namespace zv

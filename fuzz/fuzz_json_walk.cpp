// libFuzzer target over the JSON iterator and the record walk: any bytes (as UTF-8, invalid sequences
// included) must give answers or kanorive errors, never a crash, a hang or a sanitizer report. It also checks
// that the corner search's walk delivers exactly what a plain reference reader finds, fault included, and
// that an iterator's resuming Find answers exactly as a fresh iterator's Find.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/Errors.h"
#include "fuzz/ReferenceWalk.h"
#include "json/JsonIterator.h"
#include "json/RecordWalk.h"

namespace {

using kanorive::JsonIterator;

// Names as the search asks for them, and ones that hold what lies around a member name in the text.
constexpr QStringView kSomeNames[] = {u"title", u"id", u"", u"タイトル", u"a\",\"b", u"\":\"", u"a\\"};

void ReadEverything(const JsonIterator& it) {
    // The name is told without decoding it where it can be: the same answer as comparing the decoded one.
    const QString key = it.Key();
    const auto* const named = std::find(std::begin(kSomeNames), std::end(kSomeNames), key);
    const int expected = named == std::end(kSomeNames) ? -1 : int(named - std::begin(kSomeNames));
    if (it.KeyIndex(kSomeNames) != expected) {
        std::abort();
    }
    if (const std::optional<std::string_view> plain = it.PlainUtf8()) {
        // Plain text reads as the same characters, decoded or not.
        if (QString::fromUtf8(plain->data(), qsizetype(plain->size())) != it.AsString()) {
            std::abort();
        }
    }
    (void)it.Type();
    (void)it.IsStarting();
    (void)it.IsFinished();
    (void)it.IsDescending();
    try {
        (void)it.AsString();
    } catch (const kanorive::ConversionError&) {
    }
    try {
        (void)it.AsInteger();
    } catch (const kanorive::ConversionError&) {
    }
}

// What Find answered and where it left the iterator, or the error it raised.
std::string FindOutcome(JsonIterator& it, const QString& path) {
    try {
        std::string s = it.Find(path) ? "+" : "-";
        s += std::to_string(int(it.Type())) + '|' + it.Key().toStdString() + '|' +
             (it.IsFinished() ? 'F' : '-');
        try {
            s += '|' + it.AsString().toStdString();
        } catch (const kanorive::ConversionError&) {
            s += "|!";
        }
        try {
            s += '|' + std::to_string(it.AsInteger());
        } catch (const kanorive::ConversionError&) {
            s += "|!";
        }
        return s;
    } catch (const kanorive::JsonReaderError& e) {
        return std::string("fault ") + e.what();
    }
}

// What the corner search's walk delivers, in the reference walk's lines.
std::vector<std::string> IteratorWalk(const kanorive::JsonText& text) {
    std::vector<std::string> lines;
    JsonIterator it(text);
    try {
        kanorive::WalkRecordsAtOwnLevel(
            it, QStringLiteral("corners["),
            [&lines](JsonIterator& i, int record) {
                std::string asText = "!";
                std::string asInteger = "!";
                try {
                    asText = i.AsString().toStdString();
                } catch (const kanorive::ConversionError&) {
                }
                try {
                    asInteger = std::to_string(i.AsInteger());
                } catch (const kanorive::ConversionError&) {
                }
                lines.push_back(
                    kanorive::fuzz::MemberLine(record, i.Key(), int(i.Type()), asText, asInteger));
            },
            [&lines](JsonIterator&, int record) { lines.push_back("done " + std::to_string(record)); });
    } catch (const kanorive::JsonReaderError&) {
        lines.push_back("fault");
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Iterators over one text share its tokens: this one is read in pieces by the iterators below, then
    // walked.
    const kanorive::JsonText shared = kanorive::JsonText::FromString(text);

    // The walk as the episode listing runs it.
    {
        JsonIterator it(text);
        try {
            kanorive::WalkRecords(it, QStringLiteral("corners["),
                                  [](JsonIterator& i, int) { ReadEverything(i); });
        } catch (const kanorive::Error&) {
        }
        ReadEverything(it);
    }

    // The walk as the corner search runs it: the records' own members only.
    {
        JsonIterator it(text);
        try {
            kanorive::WalkRecordsAtOwnLevel(
                it, QStringLiteral("corners["), [](JsonIterator& i, int) { ReadEverything(i); },
                [](JsonIterator& i, int) { ReadEverything(i); });
        } catch (const kanorive::Error&) {
        }
        ReadEverything(it);
    }

    // The bytes as they came, not UTF-8 at all perhaps: answers or errors, never a crash.
    {
        JsonIterator it(kanorive::JsonText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
        try {
            kanorive::WalkRecords(it, QStringLiteral("corners["),
                                  [](JsonIterator& i, int) { ReadEverything(i); });
        } catch (const kanorive::Error&) {
        }
    }

    // Operations in an order the input's last bytes choose.
    {
        JsonIterator it(shared);
        int steps = 0;
        for (size_t k = size; k > 0 && steps < 200; --k, ++steps) {
            const uint8_t op = data[k - 1];
            try {
                switch (op % 8) {
                    case 0:
                        it.Find(QStringLiteral("corners[%1]").arg(op / 8 % 5));
                        break;
                    case 1:
                        it.Find(QStringLiteral("CORNERS[%1]").arg(op / 8 % 3));
                        break;
                    case 2:
                        it.Find(op & 0x80 ? QStringLiteral("a[0]") : QStringLiteral("corners"));
                        break;
                    case 3:
                        it.Recurse();
                        break;
                    case 4:
                    case 5:
                        it.Next();
                        break;
                    case 6:
                        it.Next(op & 0x80 ? QStringLiteral("id") : QStringLiteral("title"));
                        break;
                    default:
                        break;
                }
            } catch (const kanorive::Error&) {
            }
            ReadEverything(it);
        }
    }

    // One iterator walking forwards, then backwards, against a fresh iterator for each Find.
    {
        std::vector<std::string> expected;
        for (int i = 0; i < 6; ++i) {
            JsonIterator fresh(text);
            expected.push_back(FindOutcome(fresh, QStringLiteral("corners[%1]").arg(i)));
            if (expected.back()[0] != '+')
                break;
        }
        JsonIterator walking(shared);
        const int n = int(expected.size());
        for (int step = 0; step < 2 * n; ++step) {
            const int i = step < n ? step : 2 * n - 1 - step;
            const QString path = QStringLiteral("corners[%1]").arg(i);
            if (FindOutcome(walking, path) != expected[size_t(i)])
                std::abort();
            try {
                walking.Recurse();
                walking.Next();  // stray steps inside the record must not change the next answer
            } catch (const kanorive::Error&) {
            }
        }
    }

    // The walk over the shared tokens, read in pieces by the iterators above, against the reference reader.
    {
        const kanorive::fuzz::ReferenceOutcome reference = kanorive::fuzz::ReferenceWalk(text);
        if (reference.decided && IteratorWalk(shared) != reference.lines) {
            std::abort();
        }
    }
    return 0;
}

/*
 * Turns what a user types or pastes into a checked pair of corner ids, and builds the request
 * addresses for the API host. Reading first normalises the text, then picks one form (page
 * address, two words, slash or underscore) and ends in FromIds, so a CornerRef leaves here only
 * with both ids well formed. The form helpers answer with an empty optional, and their caller
 * turns that into the error fitting the form. The address builders share OndemandUrl and keep no
 * state.
 */
#include "catalogue/Addresses.h"

#include <optional>

#include <QUrl>
#include <QUrlQuery>

#include "core/Translation.h"

namespace kanorive {
namespace {

// The catch-up documents' folder on the API host.
std::string OndemandUrl(const QString& apiHost, const char* path) {
    // The path is appended as it stands and may already hold the start of a query, so callers pass
    // values through Encoded before adding them.
    return "https://" + apiHost.toStdString() + "/radio-api/app/v1/web/ondemand/" + path;
}

// Encoded, so that a "#", "&" or space in a value cannot cut the query or break the address.
std::string Encoded(const QString& value) {
    return QUrl::toPercentEncoding(value).toStdString();
}

constexpr qsizetype kMaxIdLength = 64;
// A message quotes no more of what it was given, so that a pasted page does not flood the terminal.
constexpr qsizetype kMaxQuotedLength = 120;

// Cuts by UTF-16 units: a text of 120 is quoted whole, one of 121 becomes its first 120 and an
// ellipsis.
QString Quoted(const QString& text) {
    return text.size() > kMaxQuotedLength ? text.left(kMaxQuotedLength) + u'…' : text;
}

CornerFormError NotACorner(const QString& text) {
    return CornerFormError(
        Text::tr("\"%1\" names no corner: give SITE/CORNER such as J8792PY43V/01, SITE CORNER, "
                 "SITE_CORNER, or the address of the series's page on the service")
            .arg(Quoted(text)));
}

CornerFormError NotACatchUpPage(const QString& text) {
    return CornerFormError(Text::tr("\"%1\" is not the address of one of the service's catch-up pages: give "
                                    "https://www.nhk.or.jp/radio/ondemand/detail.html?p=SITE_CORNER or "
                                    "https://www.nhk.or.jp/radio/player/ondemand.html?p=SITE_CORNER_EPISODE")
                               .arg(Quoted(text)));
}

CornerFormError NoCornerInPage(const QString& text) {
    return CornerFormError(
        Text::tr("\"%1\" names no corner: the page's address needs one p=SITE_CORNER in its query")
            .arg(Quoted(text)));
}

// Both ids must pass. The empty result carries no reason, since only the caller knows which form
// was tried and so which message fits.
std::optional<CornerRef> FromIds(const QString& siteId, const QString& cornerId) {
    if (IsWellFormedCatalogueId(siteId) && IsWellFormedCatalogueId(cornerId)) {
        return CornerRef{siteId, cornerId};
    }
    return std::nullopt;
}

// "SITE_CORNER" or the player's "SITE_CORNER_EPISODE". The ids of these forms hold no "_" of their own.
std::optional<CornerRef> FromUnderscored(const QString& text) {
    // Empty parts are kept, so "A__01" splits into "A", "" and "01" and fails on the empty corner
    // id instead of being read as "A_01".
    const QStringList parts = text.split(u'_');
    // The episode part is dropped from the result but must still be well formed, so "A_01_x?" is
    // refused as a whole.
    if (parts.size() == 3 && !IsWellFormedCatalogueId(parts.at(2))) {
        return std::nullopt;
    }
    if (parts.size() != 2 && parts.size() != 3) {
        return std::nullopt;
    }
    return FromIds(parts.at(0), parts.at(1));
}

// The slash is part of the match, so the host name must end there and a longer name starting the
// same way does not count.
bool IsServiceHostPrefix(const QString& text) {
    return text.startsWith(u"www.nhk.or.jp/", Qt::CaseInsensitive) ||
           text.startsWith(u"nhk.or.jp/", Qt::CaseInsensitive);
}

// Text with "://" counts as an address whatever its host, so a page of another site gets the
// message about catch-up pages and not the one about id forms.
bool LooksLikeAddress(const QString& text) {
    return text.contains(u"://") || IsServiceHostPrefix(text);
}

// The corner of a catch-up page's address: the series's page or its player, on the service's own host.
CornerRef FromPageAddress(const QString& text) {
    // A copied address without a scheme gets https, as QUrl would otherwise see no host in it.
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(IsServiceHostPrefix(text) ? u"https://" + text : text, QUrl::StrictMode);
    const QString scheme = url.scheme();  // QUrl keeps scheme and host in lower case
    // Lets a written-out default port through: ":443" passes with https and ":80" with http, but
    // https with ":80" is refused. Other schemes fail the test below whatever this holds.
    const int defaultPort = scheme == u"https" ? 443 : 80;
    const QString path = url.path(QUrl::FullyDecoded);
    const bool servicePage =
        url.isValid() && (scheme == u"https" || scheme == u"http") &&
        (url.host() == u"www.nhk.or.jp" || url.host() == u"nhk.or.jp") && url.userInfo().isEmpty() &&
        (url.port() == -1 || url.port() == defaultPort) &&
        (path == u"/radio/ondemand/detail.html" || path == u"/radio/player/ondemand.html");
    if (!servicePage) {
        throw NotACatchUpPage(text);
    }
    // Exactly one "p" is accepted: with "p=A_01&p=B_02" there is no telling which corner was
    // meant, so none is chosen.
    const QStringList values = QUrlQuery(url).allQueryItemValues(QStringLiteral("p"), QUrl::FullyDecoded);
    std::optional<CornerRef> corner;
    if (values.size() == 1) {
        corner = FromUnderscored(values.first());
    }
    if (!corner) {
        throw NoCornerInPage(text);
    }
    return *corner;
}

}  // namespace

// The ranges are spelled out because QChar's own letter test would also accept kana and full-width
// letters. An id may hold "_", but FromUnderscored splits there, so such an id can be given only
// as SITE/CORNER or as two words.
bool IsWellFormedCatalogueId(const QString& id) {
    if (id.isEmpty() || id.size() > kMaxIdLength) {
        return false;
    }
    for (const QChar c : id) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

CornerRef ReadCornerRef(const QString& text) {
    // Compatibility forms, so that what a Japanese input method types (ＰＭ／０１, an ideographic blank)
    // reads as the ASCII ids.
    const QString plain = text.normalized(QString::NormalizationForm_KC).simplified();
    // Addresses must be recognised before the slash form, because they contain "/" themselves.
    if (LooksLikeAddress(plain)) {
        return FromPageAddress(plain);
    }
    // The text is split at blanks before slashes are looked at, so "A / 01" is three words,
    // matches no branch and is refused. Empty text gives no words and ends the same way.
    const QStringList words = plain.split(u' ', Qt::SkipEmptyParts);
    std::optional<CornerRef> corner;
    if (words.size() == 2) {
        corner = FromIds(words.at(0), words.at(1));
    } else if (words.size() == 1 && plain.contains(u'/')) {
        const QStringList parts = plain.split(u'/');
        if (parts.size() == 2) {
            corner = FromIds(parts.at(0), parts.at(1));
        }
    } else if (words.size() == 1) {
        corner = FromUnderscored(plain);
    }
    // Quotes the text as it was given, not its normalised form, so that users recognise their own
    // input.
    if (!corner) {
        throw NotACorner(text);
    }
    return *corner;
}

// Joining with a blank makes the two-word form out of two arguments; an empty list becomes empty
// text and throws.
CornerRef ReadCornerRef(const QStringList& words) {
    return ReadCornerRef(words.join(u' '));
}

// A slash and not "_" joins the ids: well-formed ids can hold "_" but no "/", so the text splits
// back in one way only.
QString CornerRefText(const CornerRef& corner) {
    return corner.SiteId + u'/' + corner.CornerSiteId;
}

std::string NewArrivalsUrl(const QString& apiHost) {
    return OndemandUrl(apiHost, "corners/new_arrivals");
}

std::string SeriesUrl(const QString& apiHost, const CornerRef& corner) {
    return OndemandUrl(apiHost, "series?site_id=") + Encoded(corner.SiteId) +
           "&corner_site_id=" + Encoded(corner.CornerSiteId);
}

// A keyword "a&b" goes in as "a%26b" and stays one value.
std::string SeriesSearchUrl(const QString& apiHost, const QString& keyword) {
    return OndemandUrl(apiHost, "series/search?keyword=") + Encoded(keyword);
}

std::string SeriesGenresUrl(const QString& apiHost) {
    return OndemandUrl(apiHost, "series/genres");
}

std::string SeriesByGenreUrl(const QString& apiHost, const QString& genreId) {
    return OndemandUrl(apiHost, "series?genre=") + Encoded(genreId);
}

// Shares the "series" path with SeriesUrl and SeriesByGenreUrl; the query member alone selects the
// listing. The letter is encoded but not checked.
std::string SeriesByKanaUrl(const QString& apiHost, const QString& rowLetter) {
    return OndemandUrl(apiHost, "series?kana=") + Encoded(rowLetter);
}

// 14 December 2026 becomes "onair_date=20261214". The format yields digits alone, so nothing needs
// encoding.
std::string CornersOnDateUrl(const QString& apiHost, const QDate& date) {
    if (!date.isValid()) {
        return {};
    }
    return OndemandUrl(apiHost, "corners?onair_date=") +
           date.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

}  // namespace kanorive

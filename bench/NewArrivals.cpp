/*
 * Generates a JSON body for corner searches and records what a search puts into a view. Each value
 * derives from the record's index, so equal counts give identical bytes.
 */
#include "bench/NewArrivals.h"

namespace kanorive::bench {

std::string MakeNewArrivals(int records) {
    // Two of the eight titles contain kQuarterKeyword, and no corner name does; 100,000 records
    // therefore give 25,000 matches. Changing the titles can break that share.
    static const char* const titles[] = {
        "大相撲中継",         "マイあさ！",         "ラジオ英会話", "英会話タイムトライアル",
        "まいにちフランス語", "ニュース・天気予報", "らじる文庫",   "NHKジャーナル"};
    static const char* const corners[] = {"",       "ワールドリポート", "健康ライフ",
                                          "入門編", "応用編",           "19時のニュース"};
    std::string s;
    // The cast comes first so that the product is computed in size_t, not int.
    s.reserve(size_t(records) * 420 + 32);
    s += "{\"corners\":[\r\n";
    for (int i = 0; i < records; ++i) {
        const std::string id = std::to_string(1000 + i);
        const std::string site =
            "S" + std::to_string(100000000 + i * 7);  // ten characters, like the service's
        // Runs from 10 to 27 and then starts again, so the day has two digits without padding.
        const std::string day = std::to_string(10 + i % 18);
        // The comma goes before each record but the first; zero records leave a valid empty array.
        if (i > 0) {
            s += ",\r\n";
        }
        s += R"({"id":)" + id;
        // Record 10 becomes "ラジオ英会話 10"; the number lets the keyword "[0-9]" match every title.
        s += R"(,"title":")" + std::string(titles[i % 8]) + ' ' + std::to_string(i) + '"';
        s += R"(,"radio_broadcast":")" + std::string(i % 3 ? "R1" : "R2") + '"';
        s += R"(,"corner_name":")" + std::string(corners[i % 6]) + '"';
        s += R"(,"onair_date":"2026年12月)" + day + R"(日(日)放送")";
        s += R"(,"thumbnail_url":"https://www.nhk.or.jp/radioondemand/json/)" + site + "/img/corner/box_" +
             id + R"(_thumbnail.jpg")";
        s += R"(,"series_site_id":")" + site + '"';
        s += R"(,"corner_site_id":")" + std::string(i % 4 ? "01" : "13") + '"';
        s += R"(,"started_at":"2026-12-)" + day + R"(T06:45:00+09:00")";
        s += R"(,"corner_original":)" + std::string(i % 5 ? "true" : "false") + '}';
    }
    s += "\r\n]}\r\n";
    return s;
}

void ListView::ShowMessage(const QString& text) {
    messages.append(text);
}
QString ListView::Keyword() const {
    return keyword;
}
void ListView::ClearCorners() {
    // Messages stay, so a failure reported earlier is still visible after a new search.
    titles.clear();
}
// The ref is dropped: position stands in for it, which holds while refs count up from 0 in the
// order added.
void ListView::AddCorner(const QString& title, int) {
    titles.push_back(title);
}
void ListView::RelabelCorner(int cornerRef, const QString& text) {
    // A ref without a line is ignored.
    if (cornerRef >= 0 && size_t(cornerRef) < titles.size()) {
        titles[size_t(cornerRef)] = text;
    }
}
int ListView::CornerCount() const {
    return int(titles.size());
}
int ListView::SelectedCorner() const {
    // SelectCorner does nothing, so there is never a selection.
    return -1;
}
int ListView::CornerRefOf(int item) const {
    return item;
}
void ListView::SelectCorner(int) {}
void ListView::SetCornerCountText(const QString&) {}
void ListView::SetSiteIdText(const QString&) {}
void ListView::SetCornerSiteIdText(const QString&) {}
void ListView::ClearEpisodes() {}
void ListView::AddEpisode(const QString&, int) {}
void ListView::SetRemainingText(const QString&) {}
void ListView::SetProgressMaximum(int) {}

}  // namespace kanorive::bench

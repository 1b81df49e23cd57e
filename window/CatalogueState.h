#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "catalogue/Addresses.h"
#include "json/JsonIterator.h"
#include "json/JsonText.h"

namespace kanorive {

// The program's catalogue state. Tables grow as needed and are never cleared: entries beyond the last
// search's or listing's count keep what an earlier one wrote.
struct CatalogueState {
    QString ApiHost = QStringLiteral("www.nhk.or.jp");

    bool NewArrivalsLoaded = false;
    JsonText NewArrivalsJson;
    std::vector<QString> CornerTitles;
    std::vector<QString> SiteIds;
    std::vector<QString> CornerSiteIds;
    std::vector<CornerRef> CornerRefs;

    std::string SeriesURL;
    JsonText SeriesJson;
    std::vector<QString> EpisodeTitles;
    std::vector<QString> EpisodeStreamURLs;
    int32_t DurationSec = 0;

    std::unique_ptr<kanorive::JsonIterator> JsonIterator;
};

// Writes entry `index` of a state table, growing the table when it is shorter.
template <typename T>
void StoreAt(std::vector<T>& table, int index, T value) {
    if (table.size() <= static_cast<size_t>(index)) {
        table.resize(static_cast<size_t>(index) + 1);
    }
    table[static_cast<size_t>(index)] = std::move(value);
}

}  // namespace kanorive

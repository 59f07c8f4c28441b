/*
 * Checks a site's keywords through the SOAP search port instead of engine scripts. RunSoapRoad
 * takes the shared client, or a local one when none is set, gets a port at limits.SoapAddress, and
 * sets the fetch timeout and the country restriction. For each active keyword, in list order, it
 * calls SearchKeywordSoap, then counts, records and reports the search. pending() runs after every
 * page and keyword, letting the window work. Once it answers false, the road returns without
 * touching the site again.
 */
#include "core/soap_road.h"

#include <algorithm>
#include <memory>

#include "core/countries.h"
#include "core/engines.h"
#include "core/google_search.h"
#include "core/keyword.h"
#include "core/options.h"
#include "core/site.h"
#include "core/soap_client.h"
#include "core/state.h"
#include "runtime/exceptions.h"
#include "runtime/strings.h"

namespace core {

std::string SoapRestrict(std::string_view country, std::string_view lang) {
    const TCountryFactory local;
    // A default-built factory is used while CountryFactory is unset. It lives only for this call,
    // and the code is returned as a copy.
    const TCountryFactory& factory = CountryFactory ? *CountryFactory : local;
    const std::unique_ptr<TCountry> found = factory.Find(country, lang);
    if (!found || found->CountryCode == "countryUS") return {};
    return found->CountryCode;
}

void SearchKeywordSoap(GoogleSearchPort& port, std::u16string_view keyword, int depth,
                       std::u16string_view restrict, const std::function<bool()>& pending,
                       TKeywordSearch& search) {
    search.Links.Clear();
    search.Succeeded = false;
    search.Reason.clear();
    // A depth under 10 fails before any call is made.
    if (depth < kSoapPageSize) {
        search.Reason = "The search depth " + std::to_string(depth) +
                        " is under 10, the results of one page of the search interface";
        return;
    }
    // Without Options, an empty key is sent.
    const std::u16string key = runtime::AnsiToWide(Options ? Options->GoogleKey : std::string());
    // Depth counts whole pages only: 25 gives 25 / 10 = 2 calls, starting at 0 and 10, so results
    // 21 to 25 are never asked for.
    const int pages = depth / kSoapPageSize;
    for (int page = 1; page <= pages; ++page) {
        GoogleSearchResult result;
        try {
            result = port.doGoogleSearch(key, keyword, (page - 1) * kSoapPageSize, kSoapPageSize,
                                         true, restrict, true, u"", u"UTF-8", u"UTF-8");
        } catch (const runtime::Exception& e) {
            // A failed call drops the pages already collected, so a keyword ends with either all
            // its pages or none and a reason.
            search.Links.Clear();
            search.Reason = e.Message();
            return;
        }
        // A page is ten results, whatever more the service sends.
        const size_t count =
            std::min(result.resultElements.size(), static_cast<size_t>(kSoapPageSize));
        for (size_t i = 0; i < count; ++i) {
            const ResultElement& element = result.resultElements[i];
            // Positions run on across pages: the 4th result of page 3 is (3 - 1) * 10 + 4 = 24.
            search.Links.Add(std::make_unique<TLink>(
                element.URL, element.title, element.snippet,
                (page - 1) * kSoapPageSize + static_cast<int32_t>(i) + 1, page, -1.0));
        }
        // pending runs once the page is stored. When it answers false, everything is cleared, so a
        // stopped keyword never keeps part of its results.
        if (!pending()) {
            search.Links.Clear();
            search.Reason = "Stopped";
            return;
        }
        // A short page means the results have ended: the loop stops early, and the keyword still
        // succeeds.
        if (count < static_cast<size_t>(kSoapPageSize)) break;
    }
    search.Succeeded = true;
}

bool RunSoapRoad(TSite& site, const TCheckLimits& limits, const std::function<bool()>& pending,
                 TCheckSummary& summary) {
    TSoapClient own;
    TSoapClient& client = SoapClient() != nullptr ? *SoapClient() : own;
    const std::unique_ptr<GoogleSearchPort> port =
        GetGoogleSearchPort(false, limits.SoapAddress, &client);
    client.Timeout = limits.FetchTimeout;
    const std::u16string restrict = runtime::AnsiToWide(
        CurrentEngine != nullptr ? SoapRestrict(CurrentEngine->Country, CurrentEngine->Lang)
                                 : std::string());
    const int depth = Options ? Options->SearchResults : 10;

    bool aborted = false;
    // Records an abort from pending apart from a user stop (site.Stop), because only an abort
    // makes the road return false.
    const auto keywordGoesOn = [&] {
        aborted = !pending();
        return !aborted && !site.Stop;
    };
    for (int i = 0; i < site.Keywords.Count(); ++i) {
        TKeyword& keyword = *site.Keywords.Items(i);
        CurrentKeyword = &keyword;
        if (!keyword.Active) continue;
        if (!keywordGoesOn()) break;

        TKeywordSearch search;
        SearchKeywordSoap(*port, keyword.Name, depth, restrict, keywordGoesOn, search);
        // After an abort the site must not be touched, so this search is dropped without being
        // recorded.
        if (aborted) return false;
        // A daily-limit failure is recognised only by that text in the reason. It sets site.Stop,
        // so the next keywordGoesOn ends the loop, but it is not marked Stopped, since it failed
        // for a reason of its own.
        const bool dailyLimit =
            !search.Succeeded && search.Reason.find("Daily limit") != std::string::npos;
        search.Stopped = !search.Succeeded && !dailyLimit && site.Stop;
        if (dailyLimit) site.Stop = true;
        summary.Count(search);
        const std::u16string line = RecordSearch(keyword, site.URL, search);
        // The window may end the check from here on: the site is not
        // touched again before pending() says it still stands.
        if (Callbacks.KeywordDone) Callbacks.KeywordDone(line);
        if (dailyLimit && Callbacks.ShowMessage) {
            Callbacks.ShowMessage(kDailyLimitMessage, kDailyLimitCaption, MessageKind::Information,
                                  MessageOwner::CheckProgress);
        }
        // Asked again after the callbacks, because they may have ended the check.
        if (!pending()) return false;
    }
    // True after a finished pass or a stop; false only when pending reported an abort.
    return !aborted;
}

}  // namespace core

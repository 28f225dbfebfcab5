/*
 * Turns JSON text into service settings and keeps one copy of them per thread. Load only returns a
 * value; readers of Current see it once it is handed to Set, which also advances a counter.
 * Parsing starts from the defaults and overwrites member by member, so a bad member costs only
 * itself and its complaint joins the error text.
 */
#include "services/service_settings.h"

#include <nlohmann/json.hpp>

#include "platform/json_depth.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/storage.h"

namespace crumble {

namespace {
// A new thread starts with the defaults and a count of zero; settings made on another thread don't
// reach it.
thread_local ServiceSettings current;
thread_local int setCount = 0;
constexpr const char* kFile = "services.json";
}  // namespace

ServiceSettings ServiceSettings::Parse(std::string_view text, std::string& error) {
    ServiceSettings s;
    if (JsonNestsDeeperThan(text)) {
        error = "nested too deep";
        return s;
    }
    // With exceptions off, malformed text comes back as a discarded value, which the next test
    // turns into an error and plain defaults.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return s;
    }
    auto str = [&](const char* key, std::string& field) {
        auto it = doc.find(key);
        if (it == doc.end()) return;
        if (it->is_string()) field = it->get<std::string>();
        else error += std::string(error.empty() ? "" : "; ") + key + " is not text";
    };
    auto num = [&](const char* key, int& field) {
        auto it = doc.find(key);
        if (it == doc.end()) return;
        // The range is tested as long long before narrowing to int: 2147483648, -1 and 1.0 are all
        // refused and leave the default.
        if (it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() <= 2147483647)
            field = it->get<int>();
        else error += std::string(error.empty() ? "" : "; ") + key + " is not a whole number";
    };
    str("service_url", s.serviceUrl);
    str("ads", s.ads);
    str("app_id", s.appId);
    str("reward_id", s.rewardId);
    str("full_id", s.fullId);
    str("banner_id", s.bannerId);
    str("native_id", s.nativeId);
    str("interstitial_id", s.interstitialId);
    str("test_device_id", s.testDeviceId);
    num("token_id", s.tokenId);
    num("exit_id", s.exitId);
    num("add_id", s.addId);
    if (auto it = doc.find("request_timeout_seconds"); it != doc.end()) {
        if (it->is_number() && it->get<double>() > 0.0 && it->get<double>() <= 120.0)
            s.requestTimeoutSeconds = it->get<double>();
        else
            error += std::string(error.empty() ? "" : "; ") + "request_timeout_seconds is not 0 to 120 seconds";
    }
    while (!s.serviceUrl.empty() && s.serviceUrl.back() == '/') s.serviceUrl.pop_back();
    if (!s.serviceUrl.empty() && !IsWebUrl(s.serviceUrl)) {
        error += std::string(error.empty() ? "" : "; ") + "service_url is not an http or https URL";
        s.serviceUrl.clear();
    }
    if (s.ads != "none" && s.ads != "demo") {
        error += std::string(error.empty() ? "" : "; ") + "ads is neither \"none\" nor \"demo\"";
        s.ads = "none";
    }
    return s;
}

ServiceSettings ServiceSettings::Load() {
    if (Storage::DataDir().empty()) return {};
    const std::optional<std::string> text = Storage::ReadText(kFile);
    if (!text) return {};
    std::string error;
    ServiceSettings s = Parse(*text, error);
    if (!error.empty()) Log(std::string(kFile) + ": " + error);
    return s;
}

const ServiceSettings& ServiceSettings::Current() {
    return current;
}

void ServiceSettings::Set(ServiceSettings settings) {
    current = std::move(settings);
    ++setCount;
}

int ServiceSettings::generation() {
    return setCount;
}

}  // namespace crumble

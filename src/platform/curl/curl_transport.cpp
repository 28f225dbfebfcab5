/*
 * Performs one HTTP request per call as a blocking libcurl transfer and turns the outcome into an
 * HttpResult. Each call makes its own handle, and a Transfer on the stack links libcurl's
 * callbacks to the reply body, the size limit and the caller's cancel flag. Write fills the body
 * while Progress watches for cancellation, and either can end the transfer early.
 */
#include "platform/curl/curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace crumble {

namespace {

struct Transfer {
    std::vector<std::uint8_t>* body = nullptr;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // The limit is checked before appending, so the body never exceeds it: with 900 bytes held, a
    // limit of 1000 and 200 arriving, the whole chunk is refused. The flag lets Perform tell this
    // from other write errors.
    if (t->body->size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body->insert(t->body->end(), data, data + n);
    return n;
}

// A nonzero return makes libcurl abort, which is how a cancel set by another thread ends a running
// transfer.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel->load() ? 1 : 0;
}

// Escaping keeps separators inside values apart from those between fields: {a, "x y"} and {b,
// "1&2"} become a=x%20y&b=1%262. A failed escape yields an empty part.
std::string FormBody(CURL* curl, const std::vector<std::pair<std::string, std::string>>& form) {
    std::string out;
    for (const auto& [key, value] : form) {
        char* k = curl_easy_escape(curl, key.data(), static_cast<int>(key.size()));
        char* v = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
        if (!out.empty()) out += '&';
        out += k ? k : "";
        out += '=';
        out += v ? v : "";
        curl_free(k);
        curl_free(v);
    }
    return out;
}

class CurlTransport : public HttpTransport {
  public:
    CurlTransport() {
        // libcurl's global setup is shared by the process, so it runs once however many transports
        // are made.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    HttpResult Perform(const HttpRequest& request, const std::atomic<bool>& cancel) override {
        HttpResult result;
        if (!IsWebUrl(request.url)) {
            result.error = "refused: not an http or https URL";
            return result;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            result.error = "the HTTP library could not start a transfer";
            return result;
        }
        Transfer transfer{&result.body, request.maxBytes, false, &cancel};
        char errors[CURL_ERROR_SIZE] = {};
        // libcurl reads a timeout of 0 as no limit, so zero or negative seconds become 1 ms.
        const long timeoutMs = static_cast<long>(std::max(request.timeoutSeconds, 0.001) * 1000.0);
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 5000L));
        // This stops a reply whose announced size is too large; Write counts the bytes that really
        // arrive.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        // Progress is not called unless this is switched off.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "crumble");
        std::string form;
        if (request.method == HttpRequest::Method::PostForm) {
            form = FormBody(curl, request.form);
            // The size must be set before COPYPOSTFIELDS, which copies that many bytes; otherwise
            // it would measure the text as a C string.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, form.c_str());
        }
        const CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK) {
            // CURLE_OK only means the exchange completed, so a 404 arrives here too and keeps its
            // body.
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
            if (result.status >= 400) {
                result.outcome = HttpResult::Outcome::HttpError;
                result.error = "HTTP " + std::to_string(result.status);
            } else {
                result.outcome = HttpResult::Outcome::Ok;
            }
        } else {
            // A failed transfer may have delivered part of the reply, which must not pass for a
            // whole one.
            result.body.clear();
            if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                result.error = "reply larger than " + std::to_string(request.maxBytes) + " bytes";
            else if (code == CURLE_OPERATION_TIMEDOUT)
                result.error = "no complete reply within " + std::to_string(timeoutMs) + " ms";
            else
                result.error = errors[0] ? std::string(errors) : std::string(curl_easy_strerror(code));
        }
        curl_easy_cleanup(curl);
        return result;
    }
};

}  // namespace

std::unique_ptr<HttpTransport> MakeCurlTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace crumble

#pragma once

#include "app/core/errors/api_exception.h"
#include "display_cache_loader.h"
#include "envelope_reading.h"
#include "http_client.h"

#include <memory>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace orvat {

// The named arguments of the verbs; each verb reads the ones it documents.
struct RequestArgs
{
    std::optional<CancellationToken> cancelToken;
    RequestBody data;
    SendProgress onSendProgress;
    HttpOptions options;
    QueryParameters queryParameters;
    QString offlineSection; // get only: the main page the answer belongs to
    QString offlineView;    // get only: its sub-view (the section when empty)
    StoredCopies storedCopies = StoredCopies::Serve; // get only: Skip for a pull-to-refresh
};

// The one way the application talks to the REST API. Each verb sends a path
// relative to the API base (an absolute URL goes as it is), checks the reply
// envelope and hands its `data` to the decoder. Every failure arrives as an
// ApiException with the text users see.
class NetworkClient
{
public:
    NetworkClient(std::shared_ptr<HttpClient> http, std::shared_ptr<DisplayCacheLoader> cache);

    template <typename Decoder>
    using Decoded = std::decay_t<std::invoke_result_t<Decoder &, const nlohmann::json &>>;

    // GET; with `offlineSection` the answer may come through the display cache.
    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> get(const QString &path, Decoder decoder, RequestArgs args = {})
    {
        if (!args.offlineSection.isEmpty() && mobileDisplayCacheEnabled()) {
            // The check copies the decoder before the decoder moves on.
            DisplayCacheLoader::Check check = checkerOf(decoder);
            return decodeWith<Decoded<Decoder>>(getThroughCache(path, std::move(check), args),
                                                std::move(decoder));
        }
        return request(path, std::move(decoder), "GET", std::move(args));
    }

    template <typename Reader>
    using Read = std::decay_t<std::invoke_result_t<Reader &, JsonReader &>>;

    // GET whose envelope `data` the reader takes straight from the reply's
    // bytes, standing at the value: a large reply read into one record builds
    // no JSON document. Never through the display cache.
    template <typename Reader>
    QCoro::Task<Read<Reader>> getWithReader(const QString &path, Reader reader,
                                            RequestArgs args = {})
    {
        using T = Read<Reader>;
        // The reader runs while the envelope is checked: one pass over the bytes.
        auto read = std::make_shared<EnvelopeDataRead<T>>();
        args.options.dataReader = EnvelopeDataRead<T>::into(read, reader);
        return readWith<T>(replyForReading(path, std::move(args)), std::move(reader),
                           std::move(read));
    }

    // POST with `data`, cancellation, send progress and options.
    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> post(const QString &path, Decoder decoder, RequestArgs args = {})
    {
        return request(path, std::move(decoder), "POST", std::move(args));
    }

    // POST whose envelope must succeed; its data is dropped.
    QCoro::Task<> postEmpty(const QString &path, RequestBody data, RequestArgs args = {});

    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> put(const QString &path, Decoder decoder, RequestArgs args = {})
    {
        return request(path, std::move(decoder), "PUT", std::move(args));
    }

    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> patch(const QString &path, RequestBody data, Decoder decoder,
                                        RequestArgs args = {})
    {
        args.data = std::move(data);
        return request(path, std::move(decoder), "PATCH", std::move(args));
    }

    // DELETE (named after QNetworkAccessManager's, `delete` being a keyword).
    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> deleteResource(const QString &path, Decoder decoder,
                                                 RequestArgs args = {})
    {
        return request(path, std::move(decoder), "DELETE", std::move(args));
    }

    // A multipart POST.
    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> upload(const QString &path, FormData form, Decoder decoder,
                                         RequestArgs args = {})
    {
        args.data = std::move(form);
        return request(path, std::move(decoder), "POST", std::move(args));
    }

    // The common path of every verb.
    template <typename Decoder>
    QCoro::Task<Decoded<Decoder>> request(const QString &path, Decoder decoder, QByteArray method,
                                          RequestArgs args = {})
    {
        return decodeWith<Decoded<Decoder>>(requestData(path, std::move(method), std::move(args)),
                                            std::move(decoder));
    }

    // The envelope's `data` of a successful reply.
    QCoro::Task<nlohmann::json> requestData(const QString &path, QByteArray method,
                                            RequestArgs args = {});

    // A successful GET whose envelope was checked without its `data`, which
    // `args.options.dataReader` read in the same pass when `dataRead` is set.
    QCoro::Task<HttpResponse> replyForReading(const QString &path, RequestArgs args = {});

    QString apiBaseUrl() const;
    bool mobileDisplayCacheEnabled() const;
    const std::shared_ptr<HttpClient> &httpClient() const;

    // Turns a decoder's failure into the ApiException users see; rethrows
    // anything that is no format or type error unchanged.
    [[noreturn]] static void rethrowDecodeFailure(std::exception_ptr failure);

private:
    template <typename T, typename Decoder>
    static T applyDecoder(Decoder &decoder, const nlohmann::json &data)
    {
        try {
            return decoder(data);
        } catch (...) {
            rethrowDecodeFailure(std::current_exception());
        }
    }

    template <typename T, typename Decoder>
    static QCoro::Task<T> decodeWith(QCoro::Task<nlohmann::json> pending, Decoder decoder)
    {
        const nlohmann::json data = co_await std::move(pending);
        co_return applyDecoder<T>(decoder, data);
    }

    template <typename T, typename Reader>
    static QCoro::Task<T> readWith(QCoro::Task<HttpResponse> pending, Reader reader,
                                   std::shared_ptr<EnvelopeDataRead<T>> read)
    {
        const HttpResponse reply = co_await std::move(pending);
        try {
            // A reply the pass could not take (an interceptor's answer, a
            // `code` written as text) is read again from its bytes.
            if (reply.dataRead)
                co_return read->take();
            co_return readEnvelopeData(reply.body, reader);
        } catch (...) {
            rethrowDecodeFailure(std::current_exception());
        }
    }

    template <typename Decoder> static DisplayCacheLoader::Check checkerOf(const Decoder &decoder)
    {
        return [decoder](const nlohmann::json &data) mutable {
            applyDecoder<Decoded<Decoder>>(decoder, data);
        };
    }

    QCoro::Task<nlohmann::json> getThroughCache(const QString &path,
                                                DisplayCacheLoader::Check check, RequestArgs args);

    friend struct NetworkClientRunner;
    struct Private;
    std::shared_ptr<Private> d;
};

} // namespace orvat

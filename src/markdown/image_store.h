#pragma once

// The process-wide store of the pictures that rendered Markdown shows, and of the addresses
// that user attachments resolve to. Every viewer shares it; it lives on the UI thread. Fetches
// and resolutions run on the framework's pool, at most MAX_RUNNING_JOBS at a time, each address
// once: a failure is remembered, so a broken picture is not fetched again on every paint.

#include "api/github_shared_assets.h"
#include "markdown/image_fetch.h"

#include <QImage>
#include <QObject>

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/task.h"

namespace nubex::markdown {

class ImageStore final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t MAX_RUNNING_JOBS = 4;
    // Decoded pictures kept; the least recently shown go first and are fetched again if shown.
    static constexpr std::size_t MAX_CACHED_BYTES = 256u * 1024 * 1024;

    enum class State { Loading, Ready, Failed };

    explicit ImageStore(ImageFetchPolicy policy = {}, QObject* parent = nullptr);
    ~ImageStore() override;

    // The store every viewer uses.
    static ImageStore& global();

    // The state of the picture at `address`; the first request starts its fetch.
    State request(const std::string& address);
    // The picture when it is ready, else null. Valid until the store changes.
    const QImage* image(const std::string& address);
    // Why a picture failed ("" while it did not).
    std::string error(const std::string& address) const;

    // The address to show for a user attachment: what `resolver` returned for it, once its
    // resolution (started by the first call) has finished; the attachment address until then
    // and when the resolver returns nothing.
    std::string resolve_attachment(const std::string& address,
                                   const api::github_shared::AssetResolver& resolver);

    // Replaces the fetch policy and forgets every picture and resolution (tests).
    void set_policy(ImageFetchPolicy policy);
    std::size_t running_jobs() const { return running_.size(); }

  Q_SIGNALS:
    // A picture became ready or failed.
    void image_finished(const std::string& address);
    // An attachment address resolved (or failed to).
    void attachment_resolved(const std::string& address);

  private:
    struct Picture {
        State state = State::Loading;
        QImage image;
        std::string error;
        std::list<std::string>::iterator recency; // Ready pictures only
    };
    struct Job {
        bool attachment = false;
        std::string address;
        api::github_shared::AssetResolver resolver;
    };
    void start_next();
    void finish_picture(const std::string& address, Result<QImage> result);
    void evict();
    const api::HttpClient* client();

    ImageFetchPolicy policy_;
    std::shared_ptr<const api::HttpClient> client_;
    std::uint64_t generation_ = 0; // results of an older policy are dropped
    std::unordered_map<std::string, Picture> pictures_;
    std::list<std::string> recency_; // Ready pictures, least recently shown first
    std::size_t cached_bytes_ = 0;
    std::unordered_map<std::string, std::optional<std::string>> attachments_; // absent: pending
    std::deque<Job> waiting_;
    std::unordered_map<std::uint64_t, fw::Task<void>> running_;
    std::uint64_t next_job_ = 0;
};

} // namespace nubex::markdown

/*
 * Requests become map entries plus jobs in a first-in, first-out queue, and start_next moves jobs
 * into the running map while a slot is free. A job's blocking half works on its own copies in the
 * pool; its continuation, bound to this object, frees the slot, starts the next job and records
 * the outcome. A ready picture also enters the recency list and the byte count, which have to
 * change together with the map. set_policy raises the generation, which makes continuations of
 * earlier jobs return without touching the new state.
 */
#include "markdown/image_store.h"

#include <utility>

namespace nubex::markdown {

ImageStore::ImageStore(ImageFetchPolicy policy, QObject* parent)
    : QObject(parent), policy_(std::move(policy)) {}

ImageStore::~ImageStore() = default;

ImageStore& ImageStore::global() {
    static ImageStore* store = new ImageStore(); // lives until the process ends
    return *store;
}

void ImageStore::set_policy(ImageFetchPolicy policy) {
    policy_ = std::move(policy);
    // The client carries the old policy's limits, so it is dropped and built again by the next
    // fetch. A fetch already running keeps the old client alive through its own shared pointer.
    client_.reset();
    ++generation_;
    running_.clear();
    waiting_.clear();
    pictures_.clear();
    recency_.clear();
    cached_bytes_ = 0;
    attachments_.clear();
}

// Built on first use and then kept. A failure is not remembered here, so the next picture job
// tries again.
const api::HttpClient* ImageStore::client() {
    if (!client_) {
        auto created = image_http_client(policy_);
        if (!created) return nullptr;
        client_ = std::make_shared<const api::HttpClient>(std::move(*created));
    }
    return client_.get();
}

ImageStore::State ImageStore::request(const std::string& address) {
    const auto found = pictures_.find(address);
    if (found != pictures_.end()) {
        Picture& picture = found->second;
        // Moving the node to the end makes eviction reach this picture last. splice keeps the
        // iterator valid, so picture.recency needs no update; Loading and Failed entries have no
        // node to move.
        if (picture.state == State::Ready)
            recency_.splice(recency_.end(), recency_, picture.recency);
        return picture.state;
    }
    // The entry goes in before the job starts, so a second request for the address finds it and
    // queues nothing.
    pictures_.emplace(address, Picture{});
    waiting_.push_back({false, address, nullptr});
    start_next();
    return State::Loading;
}

const QImage* ImageStore::image(const std::string& address) {
    const auto found = pictures_.find(address);
    if (found == pictures_.end() || found->second.state != State::Ready) return nullptr;
    return &found->second.image;
}

std::string ImageStore::error(const std::string& address) const {
    const auto found = pictures_.find(address);
    return found == pictures_.end() ? std::string() : found->second.error;
}

std::string ImageStore::resolve_attachment(const std::string& address,
                                           const api::github_shared::AssetResolver& resolver) {
    if (!resolver || !*resolver) return address;
    const auto found = attachments_.find(address);
    // An empty value means the resolution is still pending. A failed one is stored as the address
    // itself, so both give the caller the attachment address and neither queues another job.
    if (found != attachments_.end()) return found->second.value_or(address);
    attachments_.emplace(address, std::nullopt);
    waiting_.push_back({true, address, resolver});
    start_next();
    return address;
}

void ImageStore::start_next() {
    while (running_.size() < MAX_RUNNING_JOBS && !waiting_.empty()) {
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // Ids keep counting across set_policy, so a new job cannot take the id of an old one.
        const std::uint64_t id = next_job_++;
        const std::uint64_t generation = generation_;
        const auto done = [this, id] {
            running_.erase(id); // the continuation's own, finished task
            start_next();
        };
        if (job.attachment) {
            running_.emplace(id,
                             fw::spawn_blocking([address = job.address, resolver = job.resolver] {
                                 return (*resolver)(address);
                             })
                                 .then(this, [this, done, generation, address = job.address](
                                                 std::optional<std::string> url) {
                                     if (generation != generation_) return;
                                     // A failed resolution is final: the attachment address is used
                                     // as is.
                                     attachments_[address] = url.value_or(address);
                                     done();
                                     Q_EMIT attachment_resolved(address);
                                 }));
            continue;
        }
        const api::HttpClient* http = client();
        if (!http) {
            finish_picture(job.address, fail("cannot create the picture client"));
            continue;
        }
        // The job copies the shared client and the policy because set_policy may replace both
        // members while the fetch runs on a pool thread.
        running_.emplace(
            id, fw::spawn_blocking([client = client_, address = job.address, policy = policy_] {
                    return fetch_image(*client, address, policy);
                }).then(this, [this, done, generation, address = job.address](Result<QImage> r) {
                if (generation != generation_) return;
                done();
                finish_picture(address, std::move(r));
            }));
    }
}

void ImageStore::finish_picture(const std::string& address, Result<QImage> result) {
    const auto found = pictures_.find(address);
    if (found == pictures_.end()) return;
    Picture& picture = found->second;
    if (result) {
        picture.state = State::Ready;
        picture.image = std::move(*result);
        picture.recency = recency_.insert(recency_.end(), address);
        cached_bytes_ += static_cast<std::size_t>(picture.image.sizeInBytes());
        evict();
    } else {
        picture.state = State::Failed;
        picture.error = result.error().message();
    }
    Q_EMIT image_finished(address);
}

void ImageStore::evict() {
    // The newest picture sits at the back and is kept even if it alone exceeds the limit, so a
    // picture that just finished is still there when its signal goes out. With three pictures of
    // 100 MiB the count is 300, above 256, so the oldest goes and 200 remain.
    while (cached_bytes_ > MAX_CACHED_BYTES && recency_.size() > 1) {
        const auto found = pictures_.find(recency_.front());
        recency_.pop_front();
        if (found == pictures_.end()) continue;
        cached_bytes_ -= static_cast<std::size_t>(found->second.image.sizeInBytes());
        pictures_.erase(found);
    }
}

} // namespace nubex::markdown

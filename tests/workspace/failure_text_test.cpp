/*
 * Checks the sentences a person reads when a request fails, and the technical detail kept beside
 * them. The tests build errors with the API's own helpers and pass them on with a phrase for the
 * action, such as "unstar the repository". failure_text words one failure, failure_message joins
 * its sentence and detail into one string, and failure_texts merges a list of failures by reason.
 */
#include "workspace/services/failure_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/client_errors.h"

namespace nubex::workspace {
namespace {

// Makes an error that carries a reason beside the status, where unexpected_status_error takes the
// status alone.
Error reply_error(std::uint16_t status, std::string reason) {
    return api::make_api_error({status, std::move(reason)});
}

TEST(FailureText, NamesWhatFailedThenTheReasonAndKeepsTheStatusInTheDetail) {
    struct Case {
        const char* name;
        Error error;
        std::string text;
        std::string detail;
    };
    // The reason is shown only when it says more than the status. "unexpected status: 502" and
    // "not found" give way to a general sentence, while "Validation Failed: body is too long" is
    // kept and gets a full stop. The context phrase "star repository" appears in neither string.
    const Case cases[] = {
        {"status only", api::unexpected_status_error(500),
         "Couldn't unstar the repository. The server ran into a problem.",
         "HTTP 500 Internal Server Error"},
        {"reply without a reason", reply_error(502, "unexpected status: 502"),
         "Couldn't unstar the repository. The server ran into a problem.", "HTTP 502 Bad Gateway"},
        {"reason of the reply", reply_error(422, "Validation Failed: body is too long"),
         "Couldn't unstar the repository. Validation Failed: body is too long.",
         "HTTP 422 Unprocessable Entity"},
        {"reason that only repeats the status", reply_error(404, "not found"),
         "Couldn't unstar the repository. GitHub did not give access to this.",
         "HTTP 404 Not Found"},
        {"wrapped in a context phrase",
         api::make_api_error({403, "Resource not accessible by integration"}).context("star repository"),
         "Couldn't unstar the repository. Resource not accessible by integration.",
         "HTTP 403 Forbidden"},
        {"session ended", api::unauthorized_error(),
         "Couldn't unstar the repository. Your session has ended. Sign in again.",
         "HTTP 401 Unauthorized"},
        {"no connection", Error("Couldn't connect to server", std::string(api::TRANSPORT_KIND)),
         "Couldn't unstar the repository. Can't reach the server.", "Couldn't connect to server"},
        {"unreadable answer", api::decode_error("expected value at line 1 column 1"),
         "Couldn't unstar the repository. The server's answer could not be read.",
         "error decoding response body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The action is the same for every case, so a difference between the texts can come only
        // from the error.
        const FailureText t = failure_text("unstar the repository", c.error);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.detail, c.detail);
        EXPECT_EQ(t.text.find("unexpected status"), std::string::npos);
        // As one message: the detail, when there is one, on a line beneath the sentence.
        EXPECT_EQ(failure_message("unstar the repository", c.error),
                  c.detail.empty() ? c.text : c.text + "\n" + c.detail);
    }
}

TEST(FailureText, FailuresTogetherAreSaidOncePerReason) {
    // The 500 errors are built in two ways, with the status alone and with the reason "unexpected
    // status: 500". Both lead to the same sentence, so they have to end up in one group.
    const std::vector<Failure> failures = {
        {"load the issues", api::unexpected_status_error(500)},
        {"load the filter options", reply_error(500, "unexpected status: 500")},
        {"load the issues", api::unexpected_status_error(500)},
        {"load issue #7", api::unexpected_status_error(500)},
        {"star the repository", reply_error(422, "Validation Failed")},
    };
    const auto texts = failure_texts(failures);
    // Five failures make two texts: four share the 500 and the 422 stands alone. The group whose
    // failure came first is listed first.
    ASSERT_EQ(texts.size(), 2u);
    // The shared verb "load" is said once, the second "load the issues" is dropped, and the three
    // objects left are joined by a comma and "and".
    EXPECT_EQ(texts[0].text, "Couldn't load the issues, the filter options and issue #7. "
                             "The server ran into a problem.");
    EXPECT_EQ(texts[0].detail, "HTTP 500 Internal Server Error");
    EXPECT_EQ(texts[1].text, "Couldn't star the repository. Validation Failed.");

    // "load" and "star" differ, so no verb can be shared and each action keeps its own. The reason
    // is still said once, since both errors are a 503.
    const std::vector<Failure> mixed_verbs = {{"load the issues", api::unexpected_status_error(503)},
                                              {"star the repository", api::unexpected_status_error(503)}};
    EXPECT_EQ(failure_texts(mixed_verbs).front().text,
              "Couldn't load the issues and star the repository. The server ran into a problem.");
}

} // namespace
} // namespace nubex::workspace

#pragma once

// Reading 2xx reply bodies into records; used by the endpoint functions.
#include "api/client_core.h"
#include "api/client_errors.h"
#include "api/http_client.h"
#include "api/json_reader.h"

namespace nubex::api {

// The whole body read as one T; a body that is not T gives the decoding error, with the
// reader's positioned message as its cause.
template <typename T> [[nodiscard]] Result<T> read_reply(const HttpResponse& reply) {
    auto value = json_read_document<T>(reply.body);
    if (!value) return std::unexpected(decode_error(value.error().display()));
    return std::move(*value);
}

// Sends under a rule that always yields a reply on success (A to D) and reads T.
template <typename T, typename Client, typename Request>
[[nodiscard]] Result<T> send_and_read(const Client& client, const Request& request,
                                      ReplyRule rule) {
    auto reply = client.send_checked(request, rule);
    if (!reply) return std::unexpected(std::move(reply).error());
    return read_reply<T>(*reply);
}

template <typename> struct RecordMember;
template <typename Record, typename Member> struct RecordMember<Member Record::*> {
    using RecordType = Record;
    using Type = Member;
};

// The same, handing back one member of the record the reply holds:
// send_and_read<&GithubIssueCommentResponse::comment>(client, request, ReplyRule::B).
template <auto Field, typename Client, typename Request>
[[nodiscard]] Result<typename RecordMember<decltype(Field)>::Type>
send_and_read(const Client& client, const Request& request, ReplyRule rule) {
    auto record =
        send_and_read<typename RecordMember<decltype(Field)>::RecordType>(client, request, rule);
    if (!record) return std::unexpected(std::move(record).error());
    return std::move((*record).*Field);
}

// Sends under a rule that always yields a reply on success (A to D); only the status counts,
// so a 2xx reply succeeds whatever its body holds.
template <typename Client, typename Request>
[[nodiscard]] Status send_for_status(const Client& client, const Request& request, ReplyRule rule) {
    auto reply = client.send_checked(request, rule, ReplyBody::Ignored);
    if (!reply) return std::unexpected(std::move(reply).error());
    return {};
}

} // namespace nubex::api

// The retry rule, the error sentences and the poll judgment every service client shares, code by
// code.
#include "Cinema/RBLServiceRequests.h"
#include "Cinema/RBLVideoService.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Feeds hand-written status codes, bodies and connection flags straight to the functions that turn
// a service's reply into a result, with no network involved. The tables set rows on both sides of
// a boundary, such as 199 against 200 and 299 against 300, so that moving such a limit by one
// breaks a row. Each table loop puts its row's code in the trace, so a failed check can be matched
// to its row. The tests share no state and can run in any order.
TEST(ServiceReplyRules, WhichFailuresAreWorthAnotherTry)
{
    struct FCase
    {
        int32_t Code;
        bool bConnected;
        const char* Body;
        bool bRetry;
        const char* Error;
    };
    // 407 and 409 around 408, and 428 and 430 around 429, show that those two codes are retried
    // while their neighbours are not; 499 and 500 mark where retrying starts for server errors.
    // With an empty body and no sentence of its own, a code leaves just the suffix, as in " (HTTP
    // 407)" with its leading space.
    const FCase Cases[] = {
        {0, false, "", true, "no answer from the service (check the connection)"},
        {400, true, "{\"message\":\"bad ratio\"}", false, "bad ratio (HTTP 400)"},
        {401, true, "", false, "the key was not accepted (HTTP 401)"},
        {402, true, "", false, "not allowed: check the account's credits and what the key may do (HTTP 402)"},
        {403, true, "", false, "not allowed: check the account's credits and what the key may do (HTTP 403)"},
        {404, true, "gone", false, "gone (HTTP 404)"},
        {407, true, "", false, " (HTTP 407)"},
        {408, true, "", true, " (HTTP 408)"},
        {409, true, "", false, " (HTTP 409)"},
        {428, true, "", false, " (HTTP 428)"},
        {429, true, "", true, "too many requests, or the account is out of credits (HTTP 429)"},
        {430, true, "", false, " (HTTP 430)"},
        {499, true, "{\"detail\":{\"message\":\"closed\"}}", false, "closed (HTTP 499)"},
        {500, true, "{\"error\":\"boom\"}", true, "boom (HTTP 500)"},
        {503, true, "{\"detail\":\"later\"}", true, "later (HTTP 503)"},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Code);
        const FRBLVideoReply R = RBLServiceFailure(C.Code, C.Body, C.bConnected);
        EXPECT_FALSE(R.bOk);
        EXPECT_EQ(R.bRetry, C.bRetry);
        EXPECT_EQ(R.HttpCode, C.Code);
        EXPECT_EQ(R.Error, C.Error);
    }
    // A reason is cut to 220 characters, a plain body first to 160 on one line.
    const FRBLVideoReply Long = RBLServiceFailure(500, "{\"error\":\"" + std::string(300, 'e') + "\"}", true);
    // The status is added after the cut, so the whole text here is 220 + 11 = 231 characters.
    EXPECT_EQ(Long.Error, std::string(220, 'e') + " (HTTP 500)");
    const FRBLVideoReply Plain = RBLServiceFailure(502, "a\nb" + std::string(300, 'p'), true);
    // The line break becomes a space and still counts: 3 characters of "a b" and 157 of 'p' make
    // 160.
    EXPECT_EQ(Plain.Error, "a b" + std::string(157, 'p') + " (HTTP 502)");
}

// A success whose body the client understands is answered with its record; 401, 403 and 404 are
// answered Failed with no retry; any other code, an unread body or no connection is asked again.
TEST(ServiceReplyRules, PollRepliesJudgedCodeByCode)
{
    // Understands one body, "done", and leaves the record untouched for any other. Its
    // 300-character reason is long enough to show whether a reader's own text is cut.
    const FRBLPollReader Reader = [](const std::string& Body, FRBLVideoPoll& Out)
    {
        if (Body != "done")
        {
            return false;
        }
        Out.State = ERBLVideoTaskState::Done;
        Out.Error = std::string(300, 'x');
        return true;
    };
    struct FCase
    {
        int32_t Code;
        bool bConnected;
        const char* Body;
        bool bAnswered;
        ERBLVideoTaskState State;
    };
    // The rows {200, false} and {403, false} show that a lost connection outranks the code. 402
    // and 405 sit beside the three codes that end a task, and both are asked again.
    const FCase Cases[] = {
        {200, true, "done", true, ERBLVideoTaskState::Done},
        {299, true, "done", true, ERBLVideoTaskState::Done},
        {200, true, "busy", false, ERBLVideoTaskState::Waiting},
        {199, true, "done", false, ERBLVideoTaskState::Waiting},
        {300, true, "done", false, ERBLVideoTaskState::Waiting},
        {200, false, "done", false, ERBLVideoTaskState::Waiting},
        {401, true, "", true, ERBLVideoTaskState::Failed},
        {403, true, "", true, ERBLVideoTaskState::Failed},
        {404, true, "", true, ERBLVideoTaskState::Failed},
        {403, false, "", false, ERBLVideoTaskState::Waiting},
        {400, true, "", false, ERBLVideoTaskState::Waiting},
        {402, true, "", false, ERBLVideoTaskState::Waiting},
        {405, true, "", false, ERBLVideoTaskState::Waiting},
        {429, true, "", false, ERBLVideoTaskState::Waiting},
        {503, true, "", false, ERBLVideoTaskState::Waiting},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Code << (C.bConnected ? "" : " unconnected") << " " << C.Body);
        FRBLVideoPoll Out;
        // No row expects Running, so a match proves that the call wrote the state itself, also
        // where it returns false and leaves Waiting.
        Out.State = ERBLVideoTaskState::Running;
        EXPECT_EQ(RBLJudgePollReply(C.Code, C.Body, C.bConnected, Reader, Out), C.bAnswered);
        EXPECT_EQ(Out.State, C.State);
        if (C.State == ERBLVideoTaskState::Failed)
        {
            EXPECT_FALSE(Out.bRetry);
            EXPECT_EQ(Out.Error, RBLServiceErrorText(C.Code, C.Body, true));
        }
        if (C.State == ERBLVideoTaskState::Done)
        {
            // Exactly 220: a reason read from a successful reply gets no status suffix.
            EXPECT_EQ(Out.Error.size(), 220u) << "the service's own reason is cut";
        }
    }
    FRBLVideoPoll Out;
    EXPECT_FALSE(RBLJudgePollReply(200, "done", true, nullptr, Out)) << "no reader understands nothing";
}

// A task id or model path takes ASCII letters and digits, '-', '.' and '_' (and '/' for paths):
// the characters on each side of every range are refused.
TEST(ServiceReplyRules, UrlPartsTakeOnlyTheirCharacters)
{
    for (const char* Good : {"a", "z", "A", "Z", "0", "9", "-", "_", "aZ09.x"})
    {
        EXPECT_TRUE(RBLIsSafeUrlPart(Good)) << Good;
    }
    // In ASCII '`' and '{' enclose a-z, '@' and '[' enclose A-Z, and '/' and ':' enclose 0-9.
    for (const char* Bad : {"`", "{", "@", "[", "/", ":", "+", "~", "%"})
    {
        EXPECT_FALSE(RBLIsSafeUrlPart(Bad)) << Bad;
        EXPECT_EQ(RBLIsSafeUrlPart(Bad, true), std::string(Bad) == "/") << Bad;
    }
}

// A submission is accepted only with a 2xx status and a non-empty id; else the failure's own rule.
TEST(ServiceReplyRules, SubmissionsAcceptedOnlyWithASuccessAndAnId)
{
    struct FCase
    {
        int32_t Code;
        bool bConnected;
        const char* Body;
        bool bOk;
        int32_t HttpCode;
        bool bRetry;
    };
    // A 2xx without a usable id, whether empty or in a body that is no object, reports code 0 and
    // no retry, unlike a failing status, which keeps its code. The 429 row carries an id and is
    // still refused, so an id does not outweigh the status.
    const FCase Cases[] = {
        {200, true, "{\"id\":\"t-1\"}", true, 200, false},  {201, true, "{\"id\":\"t-1\"}", true, 201, false},
        {299, true, "{\"id\":\"t-1\"}", true, 299, false},  {300, true, "{\"id\":\"t-1\"}", false, 300, false},
        {199, true, "{\"id\":\"t-1\"}", false, 199, false}, {200, false, "{\"id\":\"t-1\"}", false, 200, true},
        {200, true, "{\"id\":\"\"}", false, 0, false},      {200, true, "[1]", false, 0, false},
        {429, true, "{\"id\":\"t-1\"}", false, 429, true},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Code << " " << C.Body);
        FRBLHttpReply Http;
        Http.Code = C.Code;
        Http.Body = C.Body;
        Http.bConnected = C.bConnected;
        Http.Result = C.bConnected ? EHttpResult::Ok : EHttpResult::NoConnection;
        const FRBLVideoReply R = RBLSubmissionReply(Http, "id", "no task");
        EXPECT_EQ(R.bOk, C.bOk);
        EXPECT_EQ(R.HttpCode, C.HttpCode);
        EXPECT_EQ(R.bRetry, C.bRetry);
        // Failed rows such as 300 also hold an id in their body; it must not reach Value.
        EXPECT_EQ(R.Value, C.bOk ? "t-1" : "");
        if (!C.bOk && C.HttpCode == 0)
        {
            EXPECT_EQ(R.Error, "no task");
        }
    }
}
} // namespace

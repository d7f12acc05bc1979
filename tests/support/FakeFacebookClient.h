/*
 * Stands in for FacebookClient in tests. Its overrides record their arguments (calls as readable
 * lines, graph and dialog requests with their handlers, opened URLs) and move a private session
 * state. Nothing is answered until the test calls finishLogin, answerGraph or answerDialog.
 * tokenCached links one session to the next: createSession starts in CreatedTokenLoaded when it is
 * set, a login finished as Open sets it, and closeAndClearTokenInformation clears it. A test
 * therefore creates a session, opens it, and then finishes or answers what it asked.
 */
#pragma once
// A Facebook client for the manager's tests: it records what it is asked and
// answers only when the test says so (finishLogin, answerGraph, answerDialog).
#include <string>
#include <utility>
#include <vector>

#include "services/FacebookClient.h"

class FakeFacebookClient : public FacebookClient {
public:
    struct GraphCall {
        std::string method;  // "GET" or "POST"
        std::string path;
        PlistValue::Dict parameters;
        // Kept so answerGraph can call it later; GET entries always carry empty parameters.
        GraphHandler handler;
        // Set by answerGraph before the handler runs, so a test can tell which calls are still
        // waiting.
        bool answered = false;
    };
    struct DialogCall {
        std::string name;
        PlistValue::Dict parameters;
        DialogHandler handler;
    };

    // Autoreleased.
    static FakeFacebookClient* client() {
        auto* c = new FakeFacebookClient();
        c->autorelease();
        return c;
    }

    // Set by the test: a token is cached for the next session.
    bool tokenCached = false;
    // What handleOpenURL returns for every URL it is given.
    bool openURLAnswer = true;

    // One line per session call, in call order, with arguments joined by spaces. For example, id
    // "12", permissions {"email"} and an empty suffix give "createSession 12 email " with a
    // trailing space.
    std::vector<std::string> calls;
    std::vector<GraphCall> graphCalls;
    std::vector<DialogCall> dialogCalls;
    std::vector<std::string> openedURLs;
    std::string appId;
    std::string urlSchemeSuffix;

    void createSession(const std::string& id, const std::vector<std::string>& permissions,
                       const std::string& suffix) override {
        std::string line = "createSession " + id;
        for (const std::string& p : permissions) line += " " + p;
        calls.push_back(line + " " + suffix);
        appId = id;
        urlSchemeSuffix = suffix;
        // Drops a login handler left from an earlier session, so finishLogin cannot answer an old
        // login after a new session.
        handler_ = nullptr;
        // A cached token decides whether openSessionWithoutLoginUI can succeed in this session.
        state_ = tokenCached ? FacebookSessionState::CreatedTokenLoaded : FacebookSessionState::Created;
    }
    bool isSessionOpen() const override {
        return state_ == FacebookSessionState::Open || state_ == FacebookSessionState::OpenTokenExtended;
    }
    FacebookSessionState sessionState() const override { return state_; }
    std::string sessionAppId() const override { return appId; }
    bool openSessionWithoutLoginUI() override {
        calls.push_back("openSessionWithoutLoginUI");
        // Only a loaded token opens silently; from any other state the call just reports the
        // current state.
        if (state_ == FacebookSessionState::CreatedTokenLoaded) state_ = FacebookSessionState::Open;
        return isSessionOpen();
    }
    void openSessionWithLoginUI(StateHandler handler) override {
        calls.push_back("openSessionWithLoginUI");
        // Held until finishLogin, which is the only place it is called.
        handler_ = std::move(handler);
        state_ = FacebookSessionState::Opening;
    }
    void closeAndClearTokenInformation() override {
        calls.push_back("closeAndClearTokenInformation");
        // Clearing this makes the next createSession start as Created, with no token to open
        // silently.
        tokenCached = false;
        handler_ = nullptr;
        state_ = FacebookSessionState::Closed;
    }
    bool handleOpenURL(const std::string& url) override {
        openedURLs.push_back(url);
        return openURLAnswer;
    }
    void requestNewPermissions(const std::vector<std::string>& permissions) override {
        std::string line = "requestNewPermissions";
        for (const std::string& p : permissions) line += " " + p;
        // Only logged: no handler is kept and the state does not change.
        calls.push_back(line);
    }
    void graphGet(const std::string& path, GraphHandler handler) override {
        graphCalls.push_back({"GET", path, {}, std::move(handler)});
    }
    void graphPost(const std::string& path, const PlistValue::Dict& parameters, GraphHandler handler) override {
        graphCalls.push_back({"POST", path, parameters, std::move(handler)});
    }
    void openDialog(const std::string& name, const PlistValue::Dict& parameters, DialogHandler handler) override {
        dialogCalls.push_back({name, parameters, std::move(handler)});
    }

    // The log-in under way ends in that state (the handler is told).
    void finishLogin(FacebookSessionState state, FacebookError error = {}) {
        state_ = state;
        // Caches the token so that a later createSession starts with it loaded, as after a real
        // login.
        if (state == FacebookSessionState::Open) tokenCached = true;
        // Copied first because the handler may call createSession or
        // closeAndClearTokenInformation, which reset handler_ while it is running. handler_ is not
        // cleared, so finishing twice calls it twice.
        StateHandler handler = handler_;
        if (handler) handler(state, error);
    }
    // Answers the graph call of that index.
    void answerGraph(size_t index, PlistValue result, FacebookError error = {}) {
        // at() throws std::out_of_range when no call has that index.
        GraphCall& call = graphCalls.at(index);
        call.answered = true;
        // Copied because the handler may make another graph call; that push_back can reallocate
        // graphCalls and leave the reference, and the handler inside it, dangling.
        GraphHandler handler = call.handler;
        handler(result, error);
    }
    void answerDialog(size_t index, FacebookDialogResult result, FacebookError error = {}) {
        // Copied for the same reason as in answerGraph: the handler may add dialog calls while it
        // runs.
        DialogHandler handler = dialogCalls.at(index).handler;
        handler(result, error);
    }
    // Paths of the graph calls made, "GET me", "POST me/photos", ...
    std::vector<std::string> graphPaths() const {
        std::vector<std::string> out;
        for (const GraphCall& c : graphCalls) out.push_back(c.method + " " + c.path);
        return out;
    }

private:
    // Starts as Created, so isSessionOpen is false until a session is opened.
    FacebookSessionState state_ = FacebookSessionState::Created;
    StateHandler handler_;
};

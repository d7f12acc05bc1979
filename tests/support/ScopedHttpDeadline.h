#pragma once
// Shortens the default deadline of HTTP requests for a scope, so that a client
// facing a server that drips its reply gives up in a moment; the previous
// default comes back at the end of the scope.
#include "net/HttpRequest.h"

class ScopedHttpDeadline {
public:
    explicit ScopedHttpDeadline(double seconds) : previous_(HttpRequest::defaultDeadlineSeconds()) {
        HttpRequest::setDefaultDeadlineSeconds(seconds);
    }
    ~ScopedHttpDeadline() { HttpRequest::setDefaultDeadlineSeconds(previous_); }
    ScopedHttpDeadline(const ScopedHttpDeadline&) = delete;
    ScopedHttpDeadline& operator=(const ScopedHttpDeadline&) = delete;

private:
    double previous_;
};

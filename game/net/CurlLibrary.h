#pragma once
// libcurl is opened on the first transfer, not at process start: it brings
// two dozen libraries (TLS, HTTP/2, LDAP, Kerberos, ...) that the launch does
// not need. The libcurl functions the game calls are defined in
// CurlLibrary.cpp as forwarders into the library opened then; code keeps
// including <curl/curl.h> and calling them as usual. A function not forwarded
// there links the library at start-up again.

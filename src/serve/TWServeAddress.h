#pragma once

class QHostAddress;

// Whether a peer may use the browser CDU: loopback, link-local and the private ranges of IPv4
// (10/8, 172.16/12, 192.168/16, 169.254/16, 127/8) and IPv6 (::1, fe80::/10, fc00::/7), IPv4
// also when it comes mapped into IPv6 (::ffff:a.b.c.d). Everything else is refused.
bool twserve_is_local_address(const QHostAddress &address);

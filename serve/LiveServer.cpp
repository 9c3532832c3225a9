#include "serve/LiveServer.h"

#include <httplib.h>

#include <cerrno>
#include <cstring>

#include "serve/Page.h"
#include "serve/Token.h"

namespace overseer {

namespace {

// The fixed paths, each with the one method it answers.
struct Route {
    const char* path;
    const char* method;
};
constexpr Route kRoutes[] = {{"/", "GET"},
                             {"/monitor", "GET"},
                             {"/map", "GET"},
                             {"/status.json", "GET"},
                             {"/legend.png", "GET"},
                             {"/point", "POST"},
                             {"/map.png", "GET"},
                             {"/monitor.png", "GET"},
                             {"/state.json", "GET"},
                             {"/events", "GET"},
                             {"/click", "POST"}};

const Route* findRoute(const std::string& path) {
    for (const Route& r : kRoutes) {
        if (path == r.path) {
            return &r;
        }
    }
    return nullptr;
}

void refuse(httplib::Response& res, int status, const char* why) {
    res.status = status;
    res.set_content(std::string(why) + "\n", "text/plain; charset=utf-8");
}

// A whole number 0 to 99999 in decimal digits, nothing else; -1 otherwise.
int32_t coordinate(const std::string& text) {
    if (text.empty() || text.size() > 5) {
        return -1;
    }
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string lastSocketError() {
#ifdef _WIN32
    const int code = ::WSAGetLastError();
    if (code == WSAEADDRINUSE) {
        return "the address is already in use";
    }
    if (code == WSAEACCES) {
        return "permission denied";
    }
    if (code == WSAEADDRNOTAVAIL) {
        return "the address is not one of this machine's";
    }
    return code != 0 ? "socket error " + std::to_string(code) : "the address cannot be used";
#else
    const int code = errno;
    return code != 0 ? std::strerror(code) : "the address cannot be used";
#endif
}

}  // namespace

LiveServer::LiveServer(const ServeAddress& where, LiveFeed& liveFeed, LiveServerLimits limitsGiven)
    : address(where), feed(liveFeed), limits(limitsGiven), server(std::make_unique<httplib::Server>()) {
    if (!address.loopback()) {
        secret = randomToken();
    }
    routes();
}

LiveServer::~LiveServer() { stop(); }

std::string LiveServer::open() {
    errno = 0;
#ifdef _WIN32
    ::WSASetLastError(0);
#endif
    int port = address.port;
    if (address.port == 0) {
        port = server->bind_to_any_port(address.host);
        if (port <= 0) {
            return lastSocketError();
        }
    } else if (!server->bind_to_port(address.host, address.port)) {
        return lastSocketError();
    }
    boundPort = static_cast<uint16_t>(port);
    return {};
}

std::string LiveServer::url() const {
    std::string u = "http://" + address.host + ":" + std::to_string(boundPort) + "/";
    if (!secret.empty()) {
        u += "?token=" + secret;
    }
    return u;
}

void LiveServer::start() {
    if (started) {
        return;
    }
    started = true;
    publisher = std::thread([this] { feed.publish(); });
    listener = std::thread([this] { server->listen_after_bind(); });
}

void LiveServer::stop() {
    if (!started || stopping.exchange(true)) {
        return;
    }
    // The streams and the publisher return, then the server closes its socket
    // and waits for its pool.
    feed.stop();
    server->stop();
    if (listener.joinable()) {
        listener.join();
    }
    if (publisher.joinable()) {
        publisher.join();
    }
}

void LiveServer::routes() {
    using httplib::Request;
    using httplib::Response;
    httplib::Server& s = *server;
    // One worker a viewer and a few for the other requests; the pool waits
    // for work without waking.
    const std::size_t workers = static_cast<std::size_t>(limits.maxViewers) + 8;
    s.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    s.set_read_timeout(static_cast<time_t>(limits.readTimeout.count()), 0);
    s.set_keep_alive_timeout(static_cast<time_t>(limits.readTimeout.count()));
    s.set_write_timeout(static_cast<time_t>(limits.writeTimeout.count()), 0);
    // No request needs a body: a click's coordinates are in its query.
    s.set_payload_max_length(64);
    // One request a connection: nothing waits on an idle connection.
    s.set_keep_alive_max_count(1);
    // A slow viewer can make at most this much wait in the system for it.
    // The port is this program's alone: no second program may listen on it
    // beside (the library's default would let one share it).
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
#ifdef _WIN32
        ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
#endif
        int bytes = 256 * 1024;
        ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
    });
    s.set_idle_interval(0, 0);

    // Every request passes here first: the token, the Host, the path and its
    // method, the click's origin.
    s.set_pre_routing_handler([this](const Request& req, Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Cache-Control", "no-store");
        if (!secret.empty() && !sameToken(req.get_param_value("token"), secret)) {
            refuse(res, 403, "Forbidden: a wrong or missing token.");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string host = req.get_header_value("Host");
        if (host.empty()) {
            refuse(res, 400, "Bad request: no Host.");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (secret.empty()) {
            // On the loopback only this machine's own names: a page of
            // another site that rebinds its name to 127.0.0.1 names itself.
            const std::string port = ":" + std::to_string(boundPort);
            if (host != "127.0.0.1" + port && host != "localhost" + port && host != address.host + port) {
                refuse(res, 403, "Forbidden: a foreign Host.");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        const Route* route = findRoute(req.path);
        if (route == nullptr) {
            refuse(res, 404, "Not found.");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method != route->method) {
            res.set_header("Allow", route->method);
            refuse(res, 405, "Method not allowed.");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "POST") {
            // Only Overseer's own page clicks: its origin is this server.
            if (req.get_header_value("Origin") != "http://" + host) {
                refuse(res, 403, "Forbidden: a click from another origin.");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    const auto page = [](const Request&, Response& res) {
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline' data:; "
                       "img-src data: blob:; connect-src 'self'; frame-ancestors 'none'");
        res.set_content(livePage(), "text/html; charset=utf-8");
    };
    s.Get("/", page);
    s.Get("/monitor", page);
    s.Get("/map", page);
    s.Get("/legend.png", [](const Request&, Response& res) { res.set_content(legendPng(), "image/png"); });
    s.Get("/status.json",
          [this](const Request&, Response& res) { res.set_content(feed.status() + "\n", "application/json"); });

    const auto picture = [this](LiveFeed::Picture which) {
        return [this, which](const Request&, Response& res) {
            feed.addInterest();
            std::string png;
            if (feed.waitWhole(LiveFeed::Clock::now() + limits.windowsTimeout)) {
                png = feed.png(which);
            }
            feed.dropInterest();
            if (png.empty()) {
                refuse(res, 503, "The windows did not answer.");
                return;
            }
            res.set_content(png, "image/png");
        };
    };
    s.Get("/map.png", picture(LiveFeed::kMap));
    s.Get("/monitor.png", picture(LiveFeed::kMonitor));

    s.Get("/state.json", [this](const Request&, Response& res) {
        const std::optional<std::string> state = feed.state(LiveFeed::Clock::now() + limits.windowsTimeout);
        if (!state) {
            refuse(res, 503, "The windows did not answer.");
            return;
        }
        res.set_content(*state + "\n", "application/json");
    });

    s.Post("/click", [this](const Request& req, Response& res) {
        const int32_t x = coordinate(req.get_param_value("x"));
        const int32_t y = coordinate(req.get_param_value("y"));
        if (x < 0 || y < 0 || !feed.postClick(x, y)) {
            refuse(res, 400, "Bad request: x and y name a pixel of the main window.");
            return;
        }
        res.status = 204;
    });

    s.Post("/point", [this](const Request& req, Response& res) {
        const int32_t x = coordinate(req.get_param_value("x"));
        const int32_t y = coordinate(req.get_param_value("y"));
        if (x < 0 || y < 0 || !feed.postPoint(x, y)) {
            refuse(res, 400, "Bad request: x and y name a pixel of the main window.");
            return;
        }
        res.status = 204;
    });

    s.Get("/events", [this](const Request&, Response& res) {
        int now = viewerCount.load();
        do {
            if (now >= limits.maxViewers) {
                refuse(res, 503, "Too many viewers.");
                return;
            }
        } while (!viewerCount.compare_exchange_weak(now, now + 1));
        feed.addInterest();
        auto seen = std::make_shared<uint64_t>(~uint64_t{0});
        auto first = std::make_shared<bool>(true);
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, seen, first](size_t, httplib::DataSink& sink) {
                if (stopping.load()) {
                    return false;
                }
                if (*first) {
                    // A dropped page tries again after a second.
                    *first = false;
                    const std::string hello = "retry: 1000\n\n";
                    return sink.write(hello.data(), hello.size());
                }
                // Waits for the next change; a comment now and then finds out a
                // viewer that went away.
                const std::optional<std::string> text =
                    feed.updatesAfter(*seen, LiveFeed::Clock::now() + std::chrono::seconds(15));
                if (!text) {
                    return false;
                }
                const std::string data = text->empty() ? std::string(":\n\n") : *text;
                return sink.write(data.data(), data.size());
            },
            [this](bool) {
                feed.dropInterest();
                viewerCount.fetch_sub(1);
            });
    });
}

}  // namespace overseer

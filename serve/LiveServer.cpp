#include "serve/LiveServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "serve/AtlasAsk.h"
#include "serve/Page.h"
#include "serve/Token.h"

namespace overseer {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// What a route does.
enum class Handler {
    kPage,
    kMapPicture,
    kMonitorPicture,
    kState,
    kStatus,
    kLegend,
    kEvents,
    kClick,
    kPoint,
    kAtlas,
    kAreaPicture,
    kMarker,
    kWayOut,
};

// The fixed paths, each with the one method it answers.
struct Route {
    std::string_view path;
    http::verb method;
    Handler handler;
};
constexpr Route kRoutes[] = {
    {"/", http::verb::get, Handler::kPage},
    {"/monitor", http::verb::get, Handler::kPage},
    {"/map", http::verb::get, Handler::kPage},
    {"/status.json", http::verb::get, Handler::kStatus},
    {"/legend.png", http::verb::get, Handler::kLegend},
    {"/point", http::verb::post, Handler::kPoint},
    {"/map.png", http::verb::get, Handler::kMapPicture},
    {"/monitor.png", http::verb::get, Handler::kMonitorPicture},
    {"/state.json", http::verb::get, Handler::kState},
    {"/events", http::verb::get, Handler::kEvents},
    {"/click", http::verb::post, Handler::kClick},
    {"/atlas", http::verb::get, Handler::kPage},
    {"/atlas.json", http::verb::get, Handler::kAtlas},
    {"/atlas/area.png", http::verb::get, Handler::kAreaPicture},
    {"/atlas/marker", http::verb::post, Handler::kMarker},
    {"/atlas/wayout", http::verb::post, Handler::kWayOut},
};

// The largest body a path takes: a marker's (280 characters of text, each
// up to twelve bytes as JSON escapes, and its fields), or a click's.
std::size_t bodyLimit(std::string_view target) {
    return target.substr(0, target.find('?')) == "/atlas/marker" ? LiveServer::kMaxMarkerBody : LiveServer::kMaxBody;
}

const Route* findRoute(std::string_view path) {
    for (const Route& r : kRoutes) {
        if (path == r.path) {
            return &r;
        }
    }
    return nullptr;
}

// What the page may load and run: itself and nothing from elsewhere.
constexpr std::string_view kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline' data:; img-src data: blob:; "
    "connect-src 'self'; frame-ancestors 'none'";

// The value of the first `name=` in a query ("a=1&b=2"), as it is written;
// empty when there is none.
std::string_view queryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) == name) {
            return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return {};
}

// A whole number 0 to 99999 in decimal digits, nothing else; -1 otherwise.
int32_t coordinate(std::string_view text) {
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

std::string why(const error_code& ec) {
#ifdef _WIN32
    // The system's own words there are long and localised.
    if (ec == asio::error::address_in_use) {
        return "the address is already in use";
    }
    if (ec == asio::error::access_denied) {
        return "permission denied";
    }
    if (ec.value() == WSAEADDRNOTAVAIL) {
        return "the address is not one of this machine's";
    }
#endif
    return ec.message();
}

// What a connection beyond the limit hears before it is closed.
constexpr std::string_view kTooManyConnections =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n"
    "Content-Length: 22\r\n\r\nToo many connections.\n";

// How long a connection that was answered may keep sending before it is
// closed (what it sends is read and dropped, so that the answer is not lost
// to a reset).
constexpr auto kLinger = std::chrono::milliseconds(1000);

}  // namespace

// The event loop and what lives on its thread only.
class LiveServer::Io {
public:
    explicit Io(LiveServer& s) : server(s) {}

    void accept();
    // The feed's notice, on the event thread: every session that waits for
    // the feed looks again.
    void wakeWaiters();
    void await(const std::shared_ptr<Session>& session);

    LiveServer& server;
    asio::io_context context{1};
    tcp::acceptor acceptor{context};
    asio::steady_timer acceptPause{context};
    std::vector<std::weak_ptr<Session>> waiting;
    std::atomic<bool> noticePosted{false};
};

// One connection: its request, then its answer or its stream.
class LiveServer::Session : public std::enable_shared_from_this<Session> {
public:
    Session(LiveServer& s, tcp::socket sock)
        : server(s),
          feed(s.feed),
          socket(std::move(sock)),
          deadline(socket.get_executor()),
          idle(socket.get_executor()),
          buffer(kMaxHead + kMaxMarkerBody) {
        server.connectionCount.fetch_add(1);
    }
    ~Session() {
        release();
        server.connectionCount.fetch_sub(1);
    }

    void begin();
    // The feed may have what this session waits for.
    void retry();

    bool registered = false;

private:
    enum class Stage { kReading, kWindows, kAnswering, kStreaming, kClosing, kClosed };
    using Step = void (Session::*)();

    void arm(asio::steady_timer& timer, uint64_t& generation, std::chrono::milliseconds after, Step step);
    void onHead(const error_code& ec);
    void onBody(const error_code& ec);
    void serve();
    // The request guard: the method, the token, the Host, the path and, for a
    // POST, the Origin. Answers and gives nothing when the request goes no
    // further.
    const Route* admit(std::string_view path, std::string_view query);
    // One handler a path that takes more than a line.
    void point(std::string_view query);
    void click(std::string_view query);
    void atlasList(std::string_view query);
    void areaPicture(std::string_view query);
    void marker();
    void answer(http::status status, std::string body, std::string_view type,
                std::initializer_list<std::pair<std::string_view, std::string_view>> extra = {});
    void refuse(http::status status, const std::string& why) { answer(status, why + "\n", kText); }
    void answered();
    void drain();
    void close();
    void release();
    // A picture or the state from the windows.
    void askWindows(Handler what);
    // A question of the atlas, answered by the windows.
    void askAtlas(AtlasAsk ask);
    void lookAtWindows();
    void windowsLate();
    // A viewer's stream.
    void startStream();
    void streamNext();
    void send(std::vector<LiveFeed::Text> texts);
    void beat();
    void watchForLeaving();

    static constexpr std::string_view kText = "text/plain; charset=utf-8";

    LiveServer& server;
    LiveFeed& feed;
    tcp::socket socket;
    // The head's and body's time, the windows' time, a write's time, the
    // closing: one at a time.
    asio::steady_timer deadline;
    uint64_t deadlineGeneration = 0;
    // A viewer's heartbeat.
    asio::steady_timer idle;
    uint64_t idleGeneration = 0;
    boost::beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    std::optional<http::response<http::string_body>> response;
    Stage stage = Stage::kReading;
    // What this session holds of the server's and the feed's.
    bool holdsInterest = false;
    bool holdsViewer = false;
    // Waiting for the windows: which and the ticket.
    Handler asked = Handler::kState;
    uint64_t ticket = 0;
    bool askedAtlas = false;
    bool waitedAgain = false;
    // A viewer's stream.
    std::optional<http::response<http::empty_body>> streamHead;
    std::optional<http::response_serializer<http::empty_body>> streamWriter;
    uint64_t seen = LiveFeed::kSeenNone;
    std::vector<LiveFeed::Text> outgoing;
    std::vector<asio::const_buffer> outgoingBuffers;
    bool writing = false;
    bool waitingForFeed = false;
    std::array<char, 512> scrap{};
};

// --- The event loop ---

void LiveServer::Io::accept() {
    acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (ec) {
            // Out of descriptors or memory: try again in a moment rather than
            // spin; anything else (a peer that reset) at once.
            if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                ec == asio::error::no_memory) {
                acceptPause.expires_after(std::chrono::milliseconds(50));
                acceptPause.async_wait([this](const error_code& e) {
                    if (!e) {
                        accept();
                    }
                });
                return;
            }
            accept();
            return;
        }
        if (server.connectionCount.load() >= server.limits.maxConnections) {
            // Told at once, without waiting for the peer.
            error_code ignored;
            socket.non_blocking(true, ignored);
            socket.send(asio::buffer(kTooManyConnections.data(), kTooManyConnections.size()), 0, ignored);
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        } else {
            std::make_shared<Session>(server, std::move(socket))->begin();
        }
        accept();
    });
}

void LiveServer::Io::wakeWaiters() {
    std::vector<std::weak_ptr<Session>> now;
    now.swap(waiting);
    for (const std::weak_ptr<Session>& w : now) {
        if (const std::shared_ptr<Session> s = w.lock()) {
            s->registered = false;
            s->retry();
        }
    }
}

void LiveServer::Io::await(const std::shared_ptr<Session>& session) {
    if (session->registered) {
        return;
    }
    session->registered = true;
    if (waiting.size() >= 64) {
        std::erase_if(waiting, [](const std::weak_ptr<Session>& w) { return w.expired(); });
    }
    waiting.push_back(session);
}

// --- A connection ---

void LiveServer::Session::arm(asio::steady_timer& timer, uint64_t& generation, std::chrono::milliseconds after,
                              Step step) {
    const uint64_t mine = ++generation;
    timer.expires_after(after);
    timer.async_wait([self = shared_from_this(), &generation, mine, step](const error_code& ec) {
        if (!ec && generation == mine && self->stage != Stage::kClosed) {
            ((*self).*step)();
        }
    });
}

void LiveServer::Session::begin() {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(kMaxHead));
    // The largest any path takes; the head's path sets its own below.
    parser->body_limit(kMaxMarkerBody);
    // The whole head, and the body, within this time of the connection
    // opening, however they trickle.
    arm(deadline, deadlineGeneration, server.limits.readTimeout, &Session::close);
    http::async_read_header(
        socket, buffer, *parser, [self = shared_from_this()](const error_code& ec, std::size_t) { self->onHead(ec); });
}

void LiveServer::Session::onHead(const error_code& ec) {
    if (stage != Stage::kReading) {
        return;
    }
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        refuse(http::status::request_header_fields_too_large, "The request's head is too large.");
        return;
    }
    if (ec == http::error::body_limit) {
        refuse(http::status::payload_too_large, "The request's body is too large.");
        return;
    }
    if (ec) {
        // A peer that left or sent what is not HTTP.
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset) {
            close();
        } else {
            refuse(http::status::bad_request, "Bad request.");
        }
        return;
    }
    const http::request<http::string_body>& req = parser->get();
    if (static_cast<std::size_t>(std::distance(req.begin(), req.end())) > kMaxHeaders) {
        refuse(http::status::request_header_fields_too_large, "Too many header fields.");
        return;
    }
    if (req.version() != 10 && req.version() != 11) {
        refuse(http::status::bad_request, "Bad request: HTTP/1.0 or 1.1 only.");
        return;
    }
    // A body only with its length, and only as large as a click's.
    if (parser->chunked() || req.count(http::field::transfer_encoding) != 0) {
        refuse(http::status::length_required, "A body needs a Content-Length.");
        return;
    }
    const boost::optional<std::uint64_t> length = parser->content_length();
    const std::size_t limit = bodyLimit(std::string_view(req.target().data(), req.target().size()));
    if (length && (*length > limit || (*length > 0 && req.method() != http::verb::post))) {
        refuse(http::status::payload_too_large, "The request's body is too large.");
        return;
    }
    if (req.method() == http::verb::post && limit == kMaxMarkerBody && !length) {
        refuse(http::status::length_required, "A body needs a Content-Length.");
        return;
    }
    parser->body_limit(limit);
    if (parser->is_done()) {
        serve();
        return;
    }
    http::async_read(
        socket, buffer, *parser, [self = shared_from_this()](const error_code& e, std::size_t) { self->onBody(e); });
}

void LiveServer::Session::onBody(const error_code& ec) {
    if (stage != Stage::kReading) {
        return;
    }
    if (ec) {
        close();
        return;
    }
    serve();
}

void LiveServer::Session::serve() {
    const http::request<http::string_body>& req = parser->get();
    const std::string_view target(req.target().data(), req.target().size());
    const std::size_t mark = target.find('?');
    const std::string_view path = target.substr(0, mark);
    const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    const Route* route = admit(path, query);
    if (route == nullptr) {
        return;
    }
    switch (route->handler) {
        case Handler::kPage:
            answer(
                http::status::ok, livePage(), "text/html; charset=utf-8", {{"Content-Security-Policy", kPagePolicy}});
            return;
        case Handler::kMapPicture:
        case Handler::kMonitorPicture:
        case Handler::kState:
            askWindows(route->handler);
            return;
        case Handler::kLegend:
            answer(http::status::ok, legendPng(), "image/png");
            return;
        case Handler::kStatus:
            answer(http::status::ok, feed.status() + "\n", "application/json");
            return;
        case Handler::kEvents:
            startStream();
            return;
        case Handler::kPoint:
            point(query);
            return;
        case Handler::kAtlas:
            atlasList(query);
            return;
        case Handler::kAreaPicture:
            areaPicture(query);
            return;
        case Handler::kMarker:
            marker();
            return;
        case Handler::kWayOut: {
            AtlasAsk ask;
            ask.what = AtlasAsk::What::kWayOut;
            askAtlas(std::move(ask));
            return;
        }
        case Handler::kClick:
            click(query);
            return;
    }
}

const Route* LiveServer::Session::admit(std::string_view path, std::string_view query) {
    const http::request<http::string_body>& req = parser->get();
    if (req.method() == http::verb::unknown) {
        refuse(http::status::bad_request, "Bad request: an unknown method.");
        return nullptr;
    }
    if (!server.secret.empty() && !sameToken(queryValue(query, "token"), server.secret)) {
        refuse(http::status::forbidden, "Forbidden: a wrong or missing token.");
        return nullptr;
    }
    if (req.count(http::field::host) != 1 || req[http::field::host].empty()) {
        refuse(http::status::bad_request, "Bad request: no Host, or more than one.");
        return nullptr;
    }
    const std::string_view hostField = req[http::field::host];
    const std::string host(hostField.data(), hostField.size());
    if (server.secret.empty()) {
        // On the loopback only this machine's own names: a page of another
        // site that rebinds its name to 127.0.0.1 names itself.
        const std::string port = ":" + std::to_string(server.boundPort);
        if (host != "127.0.0.1" + port && host != "localhost" + port && host != server.address.host + port) {
            refuse(http::status::forbidden, "Forbidden: a foreign Host.");
            return nullptr;
        }
    }
    const Route* route = findRoute(path);
    if (route == nullptr) {
        refuse(http::status::not_found, "Not found.");
        return nullptr;
    }
    if (req.method() != route->method) {
        answer(http::status::method_not_allowed,
               "Method not allowed.\n",
               kText,
               {{"Allow", http::to_string(route->method)}});
        return nullptr;
    }
    if (req.method() == http::verb::post) {
        // Only Overseer's own page clicks: its origin is this server.
        const std::string_view origin = req[http::field::origin];
        if (req.count(http::field::origin) != 1 || origin != "http://" + host) {
            refuse(http::status::forbidden, "Forbidden: a click from another origin.");
            return nullptr;
        }
    }
    return route;
}

void LiveServer::Session::point(std::string_view query) {
    const int32_t x = coordinate(queryValue(query, "x"));
    const int32_t y = coordinate(queryValue(query, "y"));
    if (x < 0 || y < 0 || !feed.postPoint(x, y)) {
        refuse(http::status::bad_request, "Bad request: x and y name a pixel of the main window.");
    } else {
        answer(http::status::no_content, {}, {});
    }
}

void LiveServer::Session::click(std::string_view query) {
    const int32_t x = coordinate(queryValue(query, "x"));
    const int32_t y = coordinate(queryValue(query, "y"));
    const LiveFeed::Click taken = x < 0 || y < 0 ? LiveFeed::Click::kOutside : feed.postClick(x, y);
    if (taken == LiveFeed::Click::kOutside) {
        refuse(http::status::bad_request, "Bad request: x and y name a pixel of the main window.");
    } else if (taken == LiveFeed::Click::kBusy) {
        refuse(http::status::service_unavailable, "Too many clicks wait for the windows.");
    } else {
        answer(http::status::no_content, {}, {});
    }
}

void LiveServer::Session::atlasList(std::string_view query) {
    AtlasAsk ask;
    ask.what = AtlasAsk::What::kList;
    if (!query.empty() && !(query.starts_with("token=") && query.find('&') == std::string_view::npos)) {
        const auto area = areaFromQuery(queryValue(query, "m"), queryValue(query, "p"), queryValue(query, "k"));
        if (!area) {
            refuse(http::status::bad_request, "Bad request: m, p and k name an area.");
            return;
        }
        ask.area = *area;
        ask.oneArea = true;
    }
    askAtlas(std::move(ask));
}

void LiveServer::Session::areaPicture(std::string_view query) {
    const auto area = areaFromQuery(queryValue(query, "m"), queryValue(query, "p"), queryValue(query, "k"));
    if (!area) {
        refuse(http::status::bad_request, "Bad request: m, p and k name an area.");
        return;
    }
    AtlasAsk ask;
    ask.what = AtlasAsk::What::kPicture;
    ask.area = *area;
    askAtlas(std::move(ask));
}

void LiveServer::Session::marker() {
    AtlasAsk ask;
    const std::string wrong = markerAskFromJson(parser->get().body(), ask);
    if (!wrong.empty()) {
        refuse(http::status::bad_request, "Bad request: " + wrong + ".");
        return;
    }
    askAtlas(std::move(ask));
}

void LiveServer::Session::answer(http::status status, std::string body, std::string_view type,
                                 std::initializer_list<std::pair<std::string_view, std::string_view>> extra) {
    stage = Stage::kAnswering;
    // What the request held is not needed any more.
    parser.reset();
    buffer.clear();
    buffer.shrink_to_fit();
    response.emplace(status, 11);
    http::response<http::string_body>& res = *response;
    if (!type.empty()) {
        res.set(http::field::content_type, type);
    }
    res.set("X-Content-Type-Options", "nosniff");
    res.set(http::field::cache_control, "no-store");
    res.set(http::field::connection, "close");
    for (const auto& [field, value] : extra) {
        res.set(field, value);
    }
    res.body() = std::move(body);
    res.prepare_payload();
    arm(deadline, deadlineGeneration, server.limits.writeTimeout, &Session::close);
    http::async_write(socket, res, [self = shared_from_this()](const error_code& ec, std::size_t) {
        if (self->stage != Stage::kAnswering) {
            return;
        }
        self->response.reset();
        if (ec) {
            self->close();
        } else {
            self->answered();
        }
    });
}

void LiveServer::Session::answered() {
    // One request a connection: the end of the answer is the end of what
    // this side sends; what the peer still sends is dropped until it closes
    // or its time is up.
    stage = Stage::kClosing;
    release();
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    arm(deadline, deadlineGeneration, std::chrono::duration_cast<std::chrono::milliseconds>(kLinger), &Session::close);
    drain();
}

void LiveServer::Session::drain() {
    socket.async_read_some(asio::buffer(scrap), [self = shared_from_this()](const error_code& ec, std::size_t) {
        if (self->stage != Stage::kClosing) {
            return;
        }
        if (ec) {
            self->close();
        } else {
            self->drain();
        }
    });
}

void LiveServer::Session::close() {
    if (stage == Stage::kClosed) {
        return;
    }
    stage = Stage::kClosed;
    error_code ignored;
    socket.close(ignored);
    deadline.cancel();
    idle.cancel();
    release();
    parser.reset();
    response.reset();
    streamWriter.reset();
    streamHead.reset();
    outgoing.clear();
    outgoingBuffers.clear();
}

void LiveServer::Session::release() {
    if (holdsViewer) {
        holdsViewer = false;
        server.viewerCount.fetch_sub(1);
    }
    if (holdsInterest) {
        holdsInterest = false;
        feed.dropInterest();
    }
}

void LiveServer::Session::retry() {
    if (stage == Stage::kWindows) {
        lookAtWindows();
    } else if (stage == Stage::kStreaming && waitingForFeed && !writing) {
        waitingForFeed = false;
        streamNext();
    }
}

// --- A picture or the state ---

void LiveServer::Session::askWindows(Handler what) {
    stage = Stage::kWindows;
    asked = what;
    if (what == Handler::kState) {
        ticket = feed.askState();
    } else {
        feed.addInterest();
        holdsInterest = true;
        ticket = feed.askPng(what == Handler::kMapPicture ? LiveFeed::kMap : LiveFeed::kMonitor);
    }
    arm(deadline, deadlineGeneration, server.limits.windowsTimeout, &Session::windowsLate);
    lookAtWindows();
}

void LiveServer::Session::askAtlas(AtlasAsk ask) {
    const std::optional<uint64_t> taken = feed.askAtlas(std::move(ask));
    if (!taken) {
        refuse(http::status::service_unavailable, "Too many questions wait for the windows.");
        return;
    }
    stage = Stage::kWindows;
    askedAtlas = true;
    ticket = *taken;
    arm(deadline, deadlineGeneration, server.limits.windowsTimeout, &Session::windowsLate);
    lookAtWindows();
}

void LiveServer::Session::lookAtWindows() {
    if (askedAtlas) {
        std::optional<AtlasAnswer> got = feed.atlasFor(ticket);
        if (got) {
            const auto status = static_cast<http::status>(got->status);
            answer(status, std::move(got->body), got->type);
        } else if (feed.stopped()) {
            windowsLate();
        } else {
            server.io->await(shared_from_this());
        }
        return;
    }
    std::optional<std::string> got;
    if (asked == Handler::kState) {
        got = feed.stateFor(ticket);
    } else {
        got = feed.pngFor(asked == Handler::kMapPicture ? LiveFeed::kMap : LiveFeed::kMonitor, ticket);
    }
    if (got && !got->empty()) {
        release();
        if (asked == Handler::kState) {
            answer(http::status::ok, *got + "\n", "application/json");
        } else {
            answer(http::status::ok, std::move(*got), "image/png");
        }
        return;
    }
    if (got || feed.stopped()) {
        windowsLate();
        return;
    }
    server.io->await(shared_from_this());
}

void LiveServer::Session::windowsLate() {
    if (stage != Stage::kWindows) {
        return;
    }
    // A question of the atlas that the windows have not taken yet is taken
    // back, so that no marker changes after the answer said nothing was
    // done; one they have taken is being answered, and is waited for once
    // more.
    if (askedAtlas && !feed.withdrawAtlas(ticket) && !waitedAgain && !feed.stopped()) {
        waitedAgain = true;
        arm(deadline, deadlineGeneration, server.limits.windowsTimeout, &Session::windowsLate);
        return;
    }
    release();
    refuse(http::status::service_unavailable, "The windows did not answer.");
}

// --- A viewer's stream ---

void LiveServer::Session::startStream() {
    int now = server.viewerCount.load();
    do {
        if (now >= server.limits.maxViewers) {
            refuse(http::status::service_unavailable, "Too many viewers.");
            return;
        }
    } while (!server.viewerCount.compare_exchange_weak(now, now + 1));
    holdsViewer = true;
    feed.addInterest();
    holdsInterest = true;
    stage = Stage::kStreaming;
    parser.reset();
    buffer.clear();
    buffer.shrink_to_fit();
    streamHead.emplace(http::status::ok, 11);
    streamHead->set(http::field::content_type, "text/event-stream");
    streamHead->set("X-Content-Type-Options", "nosniff");
    streamHead->set(http::field::cache_control, "no-store");
    streamHead->set(http::field::connection, "close");
    streamHead->chunked(true);
    streamWriter.emplace(*streamHead);
    writing = true;
    arm(deadline, deadlineGeneration, server.limits.writeTimeout, &Session::close);
    http::async_write_header(socket, *streamWriter, [self = shared_from_this()](const error_code& ec, std::size_t) {
        if (self->stage != Stage::kStreaming) {
            return;
        }
        self->writing = false;
        if (ec) {
            self->close();
            return;
        }
        // A dropped page tries again after a second.
        static const LiveFeed::Text kRetry = std::make_shared<const std::string>("retry: 1000\n\n");
        self->send({kRetry});
    });
    // A viewer that goes away is seen at once, not at the next write.
    watchForLeaving();
}

void LiveServer::Session::watchForLeaving() {
    socket.async_read_some(asio::buffer(scrap), [self = shared_from_this()](const error_code& ec, std::size_t) {
        if (self->stage != Stage::kStreaming) {
            return;
        }
        if (ec) {
            self->close();
        } else {
            self->watchForLeaving();
        }
    });
}

void LiveServer::Session::streamNext() {
    if (stage != Stage::kStreaming || writing) {
        return;
    }
    if (feed.stopped()) {
        close();
        return;
    }
    std::vector<LiveFeed::Text> texts = feed.nextFor(seen);
    if (!texts.empty()) {
        send(std::move(texts));
        return;
    }
    // Nothing yet: the feed's notice or the heartbeat comes first.
    waitingForFeed = true;
    server.io->await(shared_from_this());
    arm(idle, idleGeneration, server.limits.heartbeat, &Session::beat);
}

void LiveServer::Session::beat() {
    if (stage != Stage::kStreaming || !waitingForFeed || writing) {
        return;
    }
    waitingForFeed = false;
    // A comment: it finds out a viewer that went away on a system that does
    // not say so to the read.
    static const LiveFeed::Text kComment = std::make_shared<const std::string>(":\n\n");
    send({kComment});
}

void LiveServer::Session::send(std::vector<LiveFeed::Text> texts) {
    ++idleGeneration;
    idle.cancel();
    // The feed's texts as they are, shared with the other viewers: one chunk.
    outgoing = std::move(texts);
    outgoingBuffers.clear();
    for (const LiveFeed::Text& t : outgoing) {
        outgoingBuffers.emplace_back(t->data(), t->size());
    }
    writing = true;
    arm(deadline, deadlineGeneration, server.limits.writeTimeout, &Session::close);
    asio::async_write(
        socket, http::make_chunk(outgoingBuffers), [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (self->stage != Stage::kStreaming) {
                return;
            }
            self->writing = false;
            ++self->deadlineGeneration;
            self->deadline.cancel();
            if (ec) {
                self->close();
                return;
            }
            // A slow viewer takes what is new once it took the last: it
            // loses frames, never holds anyone up.
            self->outgoing.clear();
            self->outgoingBuffers.clear();
            self->streamNext();
        });
}

// --- The server ---

LiveServer::LiveServer(const ServeAddress& where, LiveFeed& liveFeed, LiveServerLimits limitsGiven)
    : address(where), feed(liveFeed), limits(limitsGiven), io(std::make_unique<Io>(*this)) {
    if (!address.loopback()) {
        secret = randomToken();
    }
}

LiveServer::~LiveServer() { stop(); }

std::string LiveServer::open() {
    error_code ec;
    const asio::ip::address_v4 ip = asio::ip::make_address_v4(address.host, ec);
    if (ec) {
        return "not an IPv4 address";
    }
    const tcp::endpoint endpoint(ip, address.port);
    tcp::acceptor& acceptor = io->acceptor;
    if (acceptor.is_open()) {
        return "already listening";
    }
    const auto fail = [&](const error_code& e) {
        error_code ignored;
        acceptor.close(ignored);
        return why(e);
    };
    acceptor.open(endpoint.protocol(), ec);
    if (ec) {
        return fail(ec);
    }
    // The port is this program's alone: no second program may listen on it
    // beside.
#ifdef _WIN32
    BOOL yes = TRUE;
    ::setsockopt(acceptor.native_handle(),
                 SOL_SOCKET,
                 SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&yes),
                 static_cast<int>(sizeof yes));
#else
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    // A slow viewer can make at most this much wait in the system for it.
    acceptor.set_option(asio::socket_base::send_buffer_size(256 * 1024), ec);
    acceptor.bind(endpoint, ec);
    if (ec) {
        return fail(ec);
    }
    acceptor.listen(kBacklog, ec);
    if (ec) {
        return fail(ec);
    }
    boundPort = acceptor.local_endpoint(ec).port();
    if (ec) {
        return fail(ec);
    }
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
    std::lock_guard<std::mutex> guard(stopLock);
    if (started || stopped || !io->acceptor.is_open()) {
        return;
    }
    started = true;
    Io* loop = io.get();
    feed.setNotice([loop] {
        if (!loop->noticePosted.exchange(true)) {
            asio::post(loop->context, [loop] {
                loop->noticePosted = false;
                loop->wakeWaiters();
            });
        }
    });
    loop->accept();
    publisher = std::thread([this] { feed.publish(); });
    eventThread = std::thread([loop] {
        for (;;) {
            try {
                loop->context.run();
                return;
            } catch (const std::exception&) {
                // One connection's failure (out of memory) ends that
                // connection only.
            }
        }
    });
}

void LiveServer::stop() {
    std::lock_guard<std::mutex> guard(stopLock);
    if (stopped) {
        return;
    }
    stopped = true;
    if (started) {
        // The publisher returns after at most the picture it encodes; the
        // event loop at once (none of its handlers waits).
        feed.stop();
        publisher.join();
        feed.setNotice({});
        io->context.stop();
        eventThread.join();
    }
    // Closes the listening socket and every connection.
    io.reset();
}

}  // namespace overseer

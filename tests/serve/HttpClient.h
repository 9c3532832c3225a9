/*
 * Sends one HTTP request over a fresh TCP connection and hands back the status and body. Each
 * request builds its own io_context, stream and buffers and blocks the calling thread, so requests
 * share only the settings kept in the object. An HTTP error status still counts as an answer; a
 * standard exception at any step gives nullopt.
 */
#pragma once

// A plain HTTP/1.1 client for the tests' helpers (chromedriver's WebDriver
// protocol): one request a connection, Boost.Beast on Asio, with a time limit.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace overseer::testing {

class HttpClient {
public:
    struct Answer {
        int status = 0;
        std::string body;
    };

    HttpClient(std::string host, uint16_t port) : host(std::move(host)), port(port) {}

    void setTimeout(std::chrono::seconds t) { timeout = t; }

    // The answer, or nullopt when nothing answered in time.
    std::optional<Answer> request(const std::string& method, const std::string& target, const std::string& body = {},
                                  const std::string& type = {}) {
        namespace http = boost::beast::http;
        try {
            boost::asio::io_context io;
            boost::beast::tcp_stream stream(io);
            stream.expires_after(timeout);
            // make_address parses IP literals only: a name such as localhost throws, and the
            // caller gets nullopt.
            const boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address(host), port);
            stream.connect(at);
            http::request<http::string_body> req(http::string_to_verb(method), target, 11);
            req.set(http::field::host, host + ":" + std::to_string(port));
            req.set(http::field::connection, "close");
            if (!type.empty()) req.set(http::field::content_type, type);
            req.body() = body;
            // Derives Content-Length from the body, so it has to come after the body is set.
            req.prepare_payload();
            http::write(stream, req);
            boost::beast::flat_buffer buffer;
            http::response_parser<http::string_body> parser;
            // 64 << 20 is 67,108,864 bytes (64 MiB); a longer body makes the read throw.
            parser.body_limit(64 << 20);
            http::read(stream, buffer, parser);
            // The peer may have closed already; with the error_code overload a failed shutdown
            // does not throw and lose the answer just read.
            boost::system::error_code ignored;
            stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
            return Answer{static_cast<int>(parser.get().result_int()), parser.get().body()};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    std::string host;
    uint16_t port;
    std::chrono::seconds timeout{60};
};

}  // namespace overseer::testing

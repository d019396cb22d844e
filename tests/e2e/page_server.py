"""Pages served from the loopback address for the end-to-end tests."""

import contextlib
import http.server
import threading


class PageServer:
    """Serves `pages` on 127.0.0.1 at a free port, so that a page is reachable
    both as 127.0.0.1 and as localhost.

    `pages` maps a path (without its query) to the HTML text, or to a callable
    that takes the request's body and returns the text, or None for a 404;
    one that waits or counts makes a page that answers late or changes."""

    def __init__(self, pages):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self._answer(b"")

            def do_POST(self):
                self._answer(self.rfile.read(int(self.headers.get("Content-Length", 0))))

            def _answer(self, request_body):
                page = pages.get(self.path.split("?")[0])
                text = page(request_body) if callable(page) else page
                body = text.encode() if isinstance(text, str) else (text or b"")
                self.send_response(404 if text is None else 200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                try:
                    self.wfile.write(body)
                except ConnectionError:
                    pass  # The browser went before a late answer.

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path, host="127.0.0.1"):
        return f"http://{host}:{self.port}{path}"

    def stop(self):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()


@contextlib.contextmanager
def serve_pages(pages):
    """A `PageServer` for the block; yields its base URL."""
    server = PageServer(pages)
    try:
        yield server.url("")
    finally:
        server.stop()

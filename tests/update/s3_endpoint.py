#!/usr/bin/python3
"""A small S3-compatible endpoint on loopback for the update check's tests.

It serves one object, /<bucket>/CurrentVersion.xml, and answers only requests signed with
AWS Signature Version 4 for the given key pair, region and service "s3"; the signature is
recomputed with botocore (Debian's python3-botocore), not with the program's own code.

    s3_endpoint.py --port-file F --log-file L --access-key AK --secret-key SK
                   --region R --bucket B --body-file X [--mode serve|hang]

The port it listens on is written to the port file once it accepts connections. Every
request adds one line to the log file: "<method> <path> <outcome>". In mode "hang" a request
is logged and then never answered.
"""

import argparse
import datetime
import hmac
import http.server
import os
import sys
import threading
import time

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials


def parse_authorization(value):
    scheme, _, rest = value.partition(" ")
    if scheme != "AWS4-HMAC-SHA256":
        return None
    fields = {}
    for part in rest.split(","):
        key, _, val = part.strip().partition("=")
        fields[key] = val
    if not {"Credential", "SignedHeaders", "Signature"} <= fields.keys():
        return None
    return fields


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log-file", required=True)
    ap.add_argument("--access-key", required=True)
    ap.add_argument("--secret-key", required=True)
    ap.add_argument("--region", required=True)
    ap.add_argument("--bucket", required=True)
    ap.add_argument("--body-file", required=True)
    ap.add_argument("--mode", default="serve", choices=["serve", "hang"])
    args = ap.parse_args()
    lock = threading.Lock()

    def log(line):
        with lock, open(args.log_file, "a") as f:
            f.write(line + "\n")

    def check_signature(handler):
        fields = parse_authorization(handler.headers.get("Authorization", ""))
        if not fields:
            return "unsigned"
        scope = fields["Credential"].split("/")
        if len(scope) != 5 or scope[4] != "aws4_request":
            return "bad credential scope"
        key, day, region, service = scope[0], scope[1], scope[2], scope[3]
        if key != args.access_key:
            return "unknown access key"
        if region != args.region or service != "s3":
            return "wrong region or service"
        stamp = handler.headers.get("X-Amz-Date", "")
        try:
            when = datetime.datetime.strptime(stamp, "%Y%m%dT%H%M%SZ").replace(tzinfo=datetime.timezone.utc)
        except ValueError:
            return "no date"
        if not stamp.startswith(day):
            return "date outside the scope"
        if abs((datetime.datetime.now(datetime.timezone.utc) - when).total_seconds()) > 15 * 60:
            return "request too old"
        if "X-Amz-Content-SHA256" not in handler.headers:
            return "no payload hash"
        signed = fields["SignedHeaders"].split(";")
        for required in ("host", "x-amz-date", "x-amz-content-sha256"):
            if required not in signed:
                return "header not signed: " + required
        headers = {}
        for name in signed:
            if handler.headers.get(name) is None:
                return "signed header missing: " + name
            headers[name] = handler.headers.get(name)
        request = AWSRequest(method=handler.command, url="http://" + headers["host"] + handler.path, headers=headers)
        request.context["timestamp"] = stamp
        auth = S3SigV4Auth(Credentials(args.access_key, args.secret_key), "s3", args.region)
        canonical = auth.canonical_request(request)
        expected = auth.signature(auth.string_to_sign(request, canonical), request)
        if not hmac.compare_digest(expected, fields["Signature"]):
            return "signature mismatch"
        return None

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def reply(self, status, body, content_type="application/xml"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if args.mode == "hang":
                log("%s %s hang" % (self.command, self.path))
                while True:
                    time.sleep(3600)
            problem = check_signature(self)
            if problem:
                log("%s %s refused: %s" % (self.command, self.path, problem))
                self.reply(403, b"<?xml version=\"1.0\"?><Error><Code>SignatureDoesNotMatch</Code></Error>")
                return
            if self.path != "/%s/CurrentVersion.xml" % args.bucket:
                log("%s %s missing" % (self.command, self.path))
                self.reply(404, b"<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code></Error>")
                return
            with open(args.body_file, "rb") as f:
                body = f.read()
            log("%s %s served" % (self.command, self.path))
            self.reply(200, body)

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

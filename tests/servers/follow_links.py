#!/usr/bin/python3
"""Follows the links of a page as a browser and a link checker do.

Reads the page in --page (a local file), takes the href of every <a>
(character references resolved as a browser resolves them), makes each an
address against --base (the address the page stands at) and asks the web
server for it. Every further argument is an address asked for as it
stands. Prints one line per address: the HTTP status and the address. The
status is "invalid" for an address that holds what no address may hold (a
blank, a non-ASCII byte, a "%" that begins no escape, a quote), and 0 when
no answer came.
"""
import argparse
import re
import urllib.error
import urllib.parse
import urllib.request
from html.parser import HTMLParser

# The characters of an address: unreserved, reserved, and escapes.
VALID = re.compile(r"(?:[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=]|%[0-9A-Fa-f]{2})*")


class Links(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.hrefs = []

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.hrefs.extend(value for name, value in attrs if name == "href" and value is not None)


def status(address):
    if not VALID.fullmatch(address):
        return "invalid"
    try:
        with urllib.request.urlopen(address, timeout=20) as reply:
            reply.read()
            return str(reply.status)
    except urllib.error.HTTPError as e:
        return str(e.code)
    except (OSError, ValueError):
        return "0"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page")
    parser.add_argument("--base", default="")
    parser.add_argument("addresses", nargs="*")
    args = parser.parse_args()
    addresses = []
    if args.page:
        links = Links()
        with open(args.page, encoding="utf-8", errors="replace") as page:
            links.feed(page.read())
        addresses += [(href, urllib.parse.urljoin(args.base, href)) for href in links.hrefs]
    addresses += [(a, a) for a in args.addresses]
    for href, address in addresses:
        # The link as written must be an address; the joined one is asked for.
        print("invalid" if not VALID.fullmatch(href) else status(address), address, flush=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Reads a podcast feed with feedparser, as podcast apps read it, and prints what it found as JSON."""
import json
import sys
import urllib.request

import feedparser

with urllib.request.urlopen(sys.argv[1], timeout=20) as answer:
    body = answer.read()
feed = feedparser.parse(body)
print(json.dumps({
    "bozo": bool(feed.bozo),
    "error": str(feed.get("bozo_exception", "")),
    "title": feed.feed.get("title", ""),
    "language": feed.feed.get("language", ""),
    "author": feed.feed.get("author", ""),
    "image": feed.feed.get("image", {}).get("href", ""),
    "items": [{
        "title": e.get("title", ""),
        "guid": e.get("id", ""),
        "guidislink": e.get("guidislink", None),
        "published": e.get("published", ""),
        "published_parsed": list(e.published_parsed[:6]) if e.get("published_parsed") else [],
        "duration": e.get("itunes_duration", ""),
        "image": e.get("image", {}).get("href", ""),
        "description": e.get("summary", ""),
        "enclosures": [{"href": x.get("href"), "length": x.get("length"), "type": x.get("type")}
                       for x in e.get("enclosures", [])],
    } for e in feed.entries],
}, ensure_ascii=False))

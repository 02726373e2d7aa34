#!/usr/bin/env python3
"""Reads the files of an export the way other tools would and prints the message texts found in
them, each followed by a NUL byte, so that a test can compare them with what it wrote.

  check_export.py html FILE...      strict HTML5 parse (html5lib): any parse error fails; the
                                    texts are the text content of the elements of class "text"
  check_export.py json SCHEMA FILE...  JSON parse and validation against the schema (jsonschema);
                                    the texts are the messages' "text" values

Exit status 0 when every file passed, 1 (with the reason on standard error) otherwise.
"""
import json
import sys


def html_texts(path):
    import html5lib

    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        doc = parser.parse(data, transport_encoding="utf-8")
    except Exception as e:  # html5lib raises ParseError on the first error in strict mode
        sys.exit(f"{path}: not valid HTML5: {e}")
    if parser.errors:
        sys.exit(f"{path}: HTML5 parse errors: {parser.errors}")
    for element in doc.iter():
        if element.tag == "script" and element.get("src"):
            sys.exit(f"{path}: external script")
        if element.tag == "link":
            sys.exit(f"{path}: external resource")
    for element in doc.iter():
        if "text" in (element.get("class") or "").split():
            yield "".join(element.itertext())


def json_texts(schema_path, path):
    import jsonschema

    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(path, "rb") as f:
        data = f.read()
    try:
        document = json.loads(data.decode("utf-8", errors="strict"))
    except ValueError as e:
        sys.exit(f"{path}: not JSON: {e}")
    try:
        jsonschema.validate(document, schema, cls=jsonschema.Draft7Validator)
    except jsonschema.ValidationError as e:
        sys.exit(f"{path}: does not match the schema: {e.message}")
    if document["messageCount"] != len(document["messages"]):
        sys.exit(f"{path}: messageCount differs from the messages")
    for message in document["messages"]:
        yield message["text"]


def main():
    mode = sys.argv[1]
    out = sys.stdout.buffer
    if mode == "html":
        files = sys.argv[2:]
        texts = (t for p in files for t in html_texts(p))
    else:
        schema, files = sys.argv[2], sys.argv[3:]
        texts = (t for p in files for t in json_texts(schema, p))
    for text in texts:
        out.write(text.encode("utf-8") + b"\0")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The documents point at what is there.

    docs_test.py SOURCE-DIR BUILD-DIR

For every Markdown file of the source tree:

- each relative link, and each #anchor of a link, resolves: the file is
  there, and the heading the anchor names (as GitHub makes anchors of
  headings);
- each make target that it names in code (`make test-windows`) is a target of
  the Makefile or of the files it includes;
- each CTest test that it names in code (`tst_mainwindow`, `program.window`)
  is a test of BUILD-DIR;
- each path that it names in code (`tests/system/program_test.sh`, `form.h`)
  is in the tree: a path with a folder from the top of the tree or from the
  document's folder, a bare file name anywhere in the tree.

Code that names what a build or a run makes (build folders, placeholders in
capitals, wildcards) is left alone.
"""

import os
import re
import subprocess
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`([^`\n]+)`")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
TEST_NAME = re.compile(
    r"^(tst_\w+|(program|display|accessibility|wayland|atspiguard|isolation)\.[\w.-]+"
    r"|package|layers|docs|version|format|desktop\.validate|metainfo\.validate)$"
)
FILE_SUFFIX = re.compile(
    r"\.(cpp|h|c|sh|py|txt|md|ui|rc|svg|nsi|cmake|json|xml|desktop|manifest|supp|ico|png|mk|1)$"
)
GENERATED = re.compile(r"^(?:build[\w-]*|Testing|/|~|\.\./|\$)|\.(exe|dll|zip|deb|log|res)$")
PLACEHOLDER = re.compile(r"[A-Z]{2,}[A-Z-]*|[*?]")


def slug(heading):
    """The anchor GitHub gives a heading."""
    text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", r"\1", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    in_block = False
    with open(path, encoding="utf-8") as file:
        for line in file:
            if line.startswith("```"):
                in_block = not in_block
            elif not in_block:
                match = HEADING.match(line)
                if match:
                    found.add(slug(match.group(2)))
    return found


def tracked_files(source):
    try:
        listing = subprocess.run(
            ["git", "-C", source, "ls-files", "--cached", "--others", "--exclude-standard"],
            capture_output=True, text=True, check=True).stdout.split("\n")
        return [name for name in listing if name]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(source):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
            files += [os.path.relpath(os.path.join(folder, n), source) for n in names]
        return files


def make_targets(source):
    targets = set()
    for name in ["Makefile"] + [n for n in os.listdir(source) if n.endswith(".mk")]:
        with open(os.path.join(source, name), encoding="utf-8") as file:
            for line in file:
                match = re.match(r"^([\w-]+(?:\s+[\w-]+)*)\s*:(?!=)", line)
                if match and not line.startswith("\t"):
                    targets.update(match.group(1).split())
                if line.startswith(".PHONY:"):
                    targets.update(line.split(":", 1)[1].split())
    return targets


def ctest_names(build):
    """The tests of BUILD-DIR, read from the CTestTestfile.cmake files that
    CMake writes. Not `ctest -N`: that writes Testing/Temporary/LastTest.log
    anew, the very log of the ctest run that this test is part of."""
    names = set()
    pending = [build]
    while pending:
        folder = pending.pop()
        try:
            with open(os.path.join(folder, "CTestTestfile.cmake"), encoding="utf-8") as file:
                text = file.read()
        except OSError:
            continue
        names.update(re.findall(r"^add_test\((?:\[=*\[(.+?)\]=*\]|([^\s\"]+))", text,
                                re.MULTILINE))
        pending += [os.path.join(folder, sub)
                    for sub in re.findall(r'^subdirs\("([^"]+)"\)', text, re.MULTILINE)]
    return {bracketed or plain for bracketed, plain in names}


def code_spans(text):
    """The code of a document: inline spans, and the lines of code blocks,
    fenced or indented (after a blank line, unlike a list item's text)."""
    spans = []
    in_block = False
    indented = False
    previous = ""
    for line in text.split("\n"):
        if line.startswith("```"):
            in_block = not in_block
        elif in_block:
            spans.append(line.strip())
        else:
            indented = line.startswith("    ") and (indented or not previous.strip())
            if indented:
                spans.append(line.strip())
            else:
                spans += CODE.findall(line)
        previous = line
    return spans


def main():
    source, build = sys.argv[1], sys.argv[2]
    files = tracked_files(source)
    basenames = {os.path.basename(name) for name in files}
    documents = [name for name in files if name.endswith(".md")]
    targets = make_targets(source)
    tests = ctest_names(build)
    problems = []
    checked = {"links": 0, "targets": 0, "tests": 0, "paths": 0}

    for document in documents:
        path = os.path.join(source, document)
        folder = os.path.dirname(path)
        with open(path, encoding="utf-8") as file:
            text = file.read()

        for target in LINK.findall(text):
            if re.match(r"^[a-z]+:", target):
                continue
            checked["links"] += 1
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(folder, file_part)) if file_part else path
            if not os.path.exists(linked):
                problems.append(f"{document}: the link {target} leads nowhere")
            elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
                problems.append(f"{document}: the link {target} names no heading there")

        for span in code_spans(text):
            # The first word after make is a target; more of them follow
            # where they are targets too (make package windows-installer).
            for words in re.findall(r"(?:^|\s|\()make ([a-z][\w-]*(?:\s+[a-z][\w-]*)*)", span):
                first, *rest = words.split()
                for word in [first] + [word for word in rest if word in targets]:
                    checked["targets"] += 1
                    if word not in targets:
                        problems.append(f"{document}: `make {word}` is no make target")
            for word in re.split(r"[\s,;()]+", span):
                word = word.rstrip(".:'\"").lstrip("'\"")
                if word.startswith("./"):
                    word = word[2:]
                if TEST_NAME.match(word) and not PLACEHOLDER.search(word) \
                        and not FILE_SUFFIX.search(word):
                    checked["tests"] += 1
                    # A suite of a stage's own is no test of the build.
                    if word not in tests and f"{word}.cpp" not in basenames:
                        problems.append(f"{document}: the test `{word}` is not in {build}")
                elif ("/" in word or FILE_SUFFIX.search(word)) and re.match(r"^[\w./~$-]+$", word):
                    if GENERATED.search(word) or PLACEHOLDER.search(word) or "://" in word \
                            or re.match(r"^\.\w+$", word):
                        continue
                    if word.startswith(("tests/home", "src/program/stundenplan")):
                        continue
                    checked["paths"] += 1
                    name = word.rstrip("/")
                    there = (os.path.exists(os.path.join(source, name))
                             or os.path.exists(os.path.join(source, "src", name))
                             or os.path.exists(os.path.join(folder, name))
                             or ("/" not in name and name in basenames))
                    if not there:
                        problems.append(f"{document}: `{word}` is not in the tree")

    if problems:
        print("\n".join(problems))
        return 1
    print(f"{len(documents)} documents: {checked['links']} links, {checked['targets']} make "
          f"targets, {checked['tests']} tests and {checked['paths']} paths, all there")
    return 0


if __name__ == "__main__":
    sys.exit(main())

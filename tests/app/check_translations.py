#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the English translation against the sources.

usage: check_translations.py LUPDATE SOURCE_DIR TS_FILE

Every text the sources mark for translation must be in the translation file, nothing else may be,
and every entry must be finished, free of Chinese and keep the source's %1..%9 placeholders.
"""
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

CJK = re.compile('[\u3000-\u303f\u3400-\u9fff\uf900-\ufaff\uff00-\uffef]')
PLACEHOLDER = re.compile(r'%[1-9]')


def text_of(element):
    # Line ends are stored as <byte value="xd"/> elements inside the text.
    if element is None:
        return ''
    parts = [element.text or '']
    for child in element:
        if child.tag == 'byte':
            parts.append(chr(int(child.get('value').lstrip('x'), 16)))
        parts.append(child.tail or '')
    return ''.join(parts)


def messages(ts_path):
    out = {}
    for context in ET.parse(ts_path).getroot().iter('context'):
        name = context.find('name').text
        for m in context.iter('message'):
            key = (name, text_of(m.find('source')), text_of(m.find('comment')))
            out[key] = m.find('translation')
    return out


def main():
    lupdate, source_dir, ts_file = sys.argv[1:4]
    root = Path(source_dir)
    with tempfile.TemporaryDirectory() as tmp:
        fresh = Path(tmp) / 'fresh.ts'
        dirs = [str(root / d) for d in ('app', 'common', 'serial', 'tools', 'update')]
        subprocess.run([lupdate, '-silent', '-I', str(root), '-locations', 'none', '-no-obsolete', *dirs, '-ts', str(fresh)],
                       check=True)
        wanted = set(messages(fresh))
    kept = messages(ts_file)
    problems = []
    for key in sorted(wanted - set(kept)):
        problems.append('not in the translation file: %s %r' % (key[0], key[1][:60]))
    for key in sorted(set(kept) - wanted):
        problems.append('no longer in the sources: %s %r' % (key[0], key[1][:60]))
    for key, translation in kept.items():
        context, source, _ = key
        text = text_of(translation)
        where = '%s %r' % (context, source[:60])
        if translation is None or translation.get('type') in ('unfinished', 'obsolete', 'vanished') or not text:
            problems.append('unfinished: ' + where)
            continue
        if CJK.search(text):
            problems.append('Chinese left in the translation: ' + where)
        if sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(source)):
            problems.append('placeholders differ: ' + where)
    for p in problems:
        print(p)
    print('%d texts, %d problems' % (len(kept), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())

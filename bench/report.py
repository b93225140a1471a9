#!/usr/bin/env python3
"""Prints bench/run's table of medians and ratios from its results folder."""
import json
import os
import statistics
import sys

results = sys.argv[1]


def load(name):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def hyperfine_medians(name):
    data = load('hyperfine-%s.json' % name)
    return {r['command']: r['median'] for r in data['results']}


def hyperfine_cpu(name):
    """Mean user plus system time: what the process itself spent, which a
    busy machine colours less than the wall clock."""
    data = load('hyperfine-%s.json' % name)
    return {r['command']: r['user'] + r['system'] for r in data['results']}


UNITS = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}


def gbench_medians(name):
    """Median real time in seconds of every benchmark in a JSON file."""
    data = load(name)
    medians = {}
    if not data:
        return medians
    plain = {}
    for b in data['benchmarks']:
        seconds = b['real_time'] * UNITS[b['time_unit']]
        if b.get('aggregate_name') == 'median':
            medians[b['run_name']] = seconds
        elif b.get('run_type') == 'iteration':
            plain.setdefault(b['run_name'], []).append(seconds)
    for run, values in plain.items():
        medians.setdefault(run, statistics.median(values))
    return medians


def lines_of(name):
    path = os.path.join(results, name)
    with open(path) as f:
        return [float(x) for x in f.read().split()]


def ms(seconds):
    return '%.1f ms' % (seconds * 1e3) if seconds >= 1e-3 else '%.0f us' % (seconds * 1e6)


rows = []
failures = 0


def row(what, measured, ratio_text, value, goal, ok):
    global failures
    verdict = '' if ok is None else ('yes' if ok else 'NO')
    if ok is False:
        failures += 1
    rows.append((what, measured, ratio_text, ('%.2f' % value) if value is not None else '', goal, verdict))


# Whole-process conversion.
sizes = ['mixed-100k', 'mixed-1m', 'mixed-10m', 'short-10m']
hf = {name: hyperfine_medians(name) for name in sizes}
for name in sizes:
    h = hf[name]
    measured = 'scrivlet-convert %s, md4c floor %s, cmark-gfm %s' % (
        ms(h['scrivlet-convert']), ms(h['md4c-floor']), ms(h['cmark-gfm']))
    ten = name.endswith('10m')
    row('%s: scrivlet-convert / md4c floor' % name, measured, 'ratio',
        h['scrivlet-convert'] / h['md4c-floor'], '<= 1.2' if name == 'mixed-10m' else '',
        h['scrivlet-convert'] / h['md4c-floor'] <= 1.2 if name == 'mixed-10m' else None)
    row('%s: cmark-gfm / scrivlet-convert' % name, '', 'times faster',
        h['cmark-gfm'] / h['scrivlet-convert'], '>= 4' if name == 'mixed-10m' else '',
        h['cmark-gfm'] / h['scrivlet-convert'] >= 4 if name == 'mixed-10m' else None)
for name in ('mixed-10m', 'short-10m'):
    c = hyperfine_cpu(name)
    measured = 'CPU: scrivlet-convert %s, md4c floor %s, cmark-gfm %s' % (
        ms(c['scrivlet-convert']), ms(c['md4c-floor']), ms(c['cmark-gfm']))
    row('%s CPU time: scrivlet-convert / md4c floor' % name, measured, 'ratio',
        c['scrivlet-convert'] / c['md4c-floor'], '', None)
    row('%s CPU time: cmark-gfm / scrivlet-convert' % name, '', 'times faster',
        c['cmark-gfm'] / c['scrivlet-convert'], '', None)
for small, large in (('mixed-100k', 'mixed-1m'), ('mixed-1m', 'mixed-10m')):
    r = hf[large]['scrivlet-convert'] / hf[small]['scrivlet-convert']
    row('scrivlet-convert, 10x text: %s -> %s' % (small, large), '', 'time ratio', r, '<= 12', r <= 12)

# Batches of 10 KB files in one folder.
b2 = load('hyperfine-batch-2k.json')
b20 = load('hyperfine-batch-20k.json')
if b2 and b20:
    h2 = hyperfine_medians('batch-2k')
    c2 = hyperfine_cpu('batch-2k')
    h20 = hyperfine_medians('batch-20k')
    t2 = h2['scrivlet-convert']
    row('batch of 2000 files of 10 KB, every core, pages unchanged', 'wall %s (CPU %s); -j 1: wall %s (CPU %s)' % (
        ms(t2), ms(c2['scrivlet-convert']), ms(h2['scrivlet-convert-j1']), ms(c2['scrivlet-convert-j1'])),
        'seconds', t2, '<= 0.25', t2 <= 0.25)
    if 'scrivlet-convert-new' in h2:
        for case, floor, what in (('new', 'floor-new', 'no pages yet'), ('changed', 'floor-replace', 'every page changed')):
            t = h2['scrivlet-convert-' + case]
            row('batch of 2000 files, every core, %s' % what, 'wall %s (CPU %s); bare floor %s' % (
                ms(t), ms(c2['scrivlet-convert-' + case]), ms(h2[floor])), 'seconds', t, '<= 0.25', t <= 0.25)
            row('batch of 2000 files, %s: scrivlet-convert / bare floor' % what, '', 'ratio', t / h2[floor], '', None)
    row('batch: 2000 files, -j 1 / every core', '', 'ratio', h2['scrivlet-convert-j1'] / t2, '', None)
    cm = load('hyperfine-batch-2k-cmark.json')
    if cm:
        tc = hyperfine_medians('batch-2k-cmark')['cmark-gfm-loop']
        row('batch: 2000 files, cmark-gfm loop / scrivlet-convert', 'cmark-gfm loop %s' % ms(tc), 'times faster',
            tc / t2, '', None)
    t20 = h20['scrivlet-convert']
    row('batch: 20,000 files / 2000 files', 'wall %s' % ms(t20), 'time ratio', t20 / t2, '<= 11', t20 / t2 <= 11)

rss_kb = statistics.median(lines_of('convert-rss-kb.txt'))
out_bytes = lines_of('convert-output-bytes.txt')[0]
r = rss_kb * 1024 / out_bytes
row('scrivlet-convert peak memory, mixed-10m', 'max RSS %.1f MB, output %.1f MB' % (rss_kb / 1024, out_bytes / 2**20),
    'RSS / output', r, '<= 4', r <= 4)

# In-process conversion.
conv = gbench_medians('bench_convert.json')
for kind, label in ((0, 'mixed'), (1, 'short lines')):
    for size, size_label in ((100000, '100 KB'), (1000000, '1 MB'), (10000000, '10 MB')):
        key = 'kind:%d/bytes:%d' % (kind, size)
        a = conv.get('BM_ConvertText/' + key)
        b = conv.get('BM_MdHtmlAlone/' + key)
        if a and b:
            row('ConvertText / md_html alone, %s %s' % (label, size_label), '%s vs %s' % (ms(a), ms(b)), 'ratio', a / b, '', None)

# The text widget and the editor.
te = gbench_medians('bench_texteditor.json')
ed = gbench_medians('bench_editor.json')
if te:
    load_e = te['BM_EditorLoad/iterations:1/repeats:5']
    bare_u = te['BM_BareFromUtf8AndSetPlainText/iterations:1/repeats:5']
    bare_q = te['BM_BareSetPlainText/iterations:1/repeats:5']
    row('editor load 10 MB / bare setPlainText (from UTF-8)', '%s vs %s' % (ms(load_e), ms(bare_u)), 'ratio',
        load_e / bare_u, '<= 1.25', load_e / bare_u <= 1.25)
    row('editor load 10 MB / bare setPlainText (QString ready)', '%s vs %s' % (ms(load_e), ms(bare_q)), 'ratio',
        load_e / bare_q, '', None)
    s_e = te['BM_EditorSearchMissing/repeats:5']
    s_b = te['BM_BareFindMissing/repeats:5']
    row('failing search 10 MB / QTextDocument::find', '%s vs %s' % (ms(s_e), ms(s_b)), 'ratio',
        s_e / s_b, '<= 1.25', s_e / s_b <= 1.25)
    x_e = te['BM_EditorExport/repeats:5']
    x_b = te['BM_BareToPlainText/repeats:5']
    row('export 10 MB / toPlainText().toUtf8()', '%s vs %s' % (ms(x_e), ms(x_b)), 'ratio', x_e / x_b, '', None)
if ed:
    k = ed.get('BM_KeystrokeAtEndOfTenMegabytes_Editor/real_time')
    kb = ed.get('BM_KeystrokeAtEndOfTenMegabytes_BareWidget/real_time')
    if k:
        row('keystroke at end of 10 MB, information strip attached', '%s (bare widget %s)' % (ms(k), ms(kb)), 'time',
            k * 1e3, '< 5 ms', k < 5e-3)
    for name, label in (('BoldOnOneMegabyte', 'Bold on a 1 MB selection'),
                        ('CursorMovesInTenMegabytes', 'cursor down+up in 10 MB'),
                        ('TypingInTenMegabytes', 'type+backspace in middle of 10 MB')):
        a = ed.get('BM_%s_Editor/real_time' % name)
        b = ed.get('BM_%s_BareWidget/real_time' % name)
        if a and b:
            row('%s: editor / bare widget' % label, '%s vs %s' % (ms(a), ms(b)), 'ratio', a / b,
                '<= 1.25' if name == 'BoldOnOneMegabyte' else '', (a / b <= 1.25) if name == 'BoldOnOneMegabyte' else None)

e_kb = statistics.median(lines_of('editor-rss-kb.txt'))
b_kb = statistics.median(lines_of('bare-rss-kb.txt'))
row('peak memory with 10 MB open: editor / bare widget', '%.0f MB vs %.0f MB' % (e_kb / 1024, b_kb / 1024), 'ratio',
    e_kb / b_kb, '<= 1.3', e_kb / b_kb <= 1.3)

tb = gbench_medians('bench_table.json')
for name, seconds in sorted(tb.items()):
    row('table dialog insert %s' % name.replace('BM_InsertTable/', ''), ms(seconds), '', None, '', None)

sv = gbench_medians('bench_save.json')
empty = sv.get('BM_SaveInFolder/other_files:0')
crowded = sv.get('BM_SaveInFolder/other_files:100000')
if empty and crowded:
    row('save 10 KB: folder of 100,000 files / empty folder', '%s vs %s' % (ms(crowded), ms(empty)), 'ratio',
        crowded / empty, '<= 1.1', crowded / empty <= 1.1)
bare_empty = sv.get('BM_BareRenameInFolder/other_files:0')
bare_crowded = sv.get('BM_BareRenameInFolder/other_files:100000')
if bare_empty and bare_crowded:
    row('bare write+rename 10 KB: folder of 100,000 files / empty folder', '%s vs %s' % (ms(bare_crowded), ms(bare_empty)),
        'ratio', bare_crowded / bare_empty, '', None)

# The live preview: update delay after typing pauses, the GUI thread's longest
# pause with the pane open (and closed, for comparison), typing cost and memory.
pv = load('bench_preview.json')
for d in (pv or {}).get('sizes', []):
    label = '%g KB' % (d['bytes'] / 1e3) if d['bytes'] < 1e6 else '%g MB' % (d['bytes'] / 1e6)
    small = d['bytes'] <= 1000000
    if not d['ok']:
        row('preview %s' % label, 'no update within the limit', '', None, '', False if small else None)
        continue
    row('preview %s: update delay after typing pauses' % label, 'median %.1f ms, worst %.1f ms' % (
        d['delay_ms'], d['delay_max_ms']), 'ms', d['delay_ms'], '<= 100' if small else '',
        d['delay_ms'] <= 100 if small else None)
    row('preview %s: longest GUI-thread pause, pane open' % label,
        'text snapshot %.1f ms, blocks shown %.1f ms; pane closed %.1f ms' % (d['export_ms'], d['deliver_ms'], d['pause_closed_ms']),
        'ms', d['pause_open_ms'], '<= 16' if small else '', d['pause_open_ms'] <= 16 if small else None)
    r = d['typing_open_ms'] / d['typing_closed_ms'] if d['typing_closed_ms'] > 0 else 0
    row('preview %s: typing, pane open / closed' % label, '%.1f ms vs %.1f ms busy for 30 keys' % (
        d['typing_open_ms'], d['typing_closed_ms']), 'ratio', r, '<= 1.25', r <= 1.25)
    if d['bytes'] == 1000000:
        row('preview 1 MB: memory of the pane', 'RSS %.0f MB open, %.0f MB closed' % (
            d['rss_open_kb'] / 1024, d['rss_closed_kb'] / 1024), 'MB', (d['rss_open_kb'] - d['rss_closed_kb']) / 1024,
            '', None)

# The recovery journal: what it adds to a keystroke, the GUI thread's longest
# pause while typing with it, and a key's way to the disk.
jr = load('bench_journal.json')
for d in (jr or {}).get('sizes', []):
    label = '%g KB' % (d['bytes'] / 1e3) if d['bytes'] < 1e6 else '%g MB' % (d['bytes'] / 1e6)
    row('journal %s: added per keystroke' % label, 'key %.3f ms with, %.3f ms without; in the hook %.1f us (99%%: %.0f us)' % (
        d['key_on_ms'], d['key_off_ms'], d['hook_median_us'], d['hook_p99_us']), 'ms', d['added_ms'], '<= 0.2',
        d['added_ms'] <= 0.2)
    row('journal %s: longest GUI-thread pause while typing' % label, 'without the journal %.1f ms; load copies the text in %.1f ms' % (
        d['pause_off_ms'], d['load_copy_ms']), 'ms', d['pause_on_ms'], '<= 16', d['pause_on_ms'] <= 16)
    row('journal %s: a key on the disk' % label, 'median %.0f ms, worst %.0f ms; read back in %.0f ms (%d bytes)' % (
        d['to_disk_ms'], d['to_disk_max_ms'], d['read_ms'], d['journal_bytes']), 'ms', d['to_disk_max_ms'], '<= 1000',
        d['to_disk_max_ms'] <= 1000)

print('| measurement | medians | ratio of | value | goal | met |')
print('|---|---|---|---|---|---|')
for r in rows:
    print('| %s |' % ' | '.join(r))
print()
print('%d figure(s) short of the goal' % failures)

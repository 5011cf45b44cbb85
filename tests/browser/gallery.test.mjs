// The gallery page in a real browser: every widget image shows, and a click on a row lands on
// an area carrying that row's link, elsewhere on the widget's own URL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const command = process.env.TARNIX_WIDGETS ?? join(root, 'build', 'release', 'tarnix-widgets');

test('gallery page shows every widget with clickable rows', async () => {
  const out = mkdtempSync(join(tmpdir(), 'tarnix-gallery-'));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const printed = execFileSync(command, ['--containers', join(root, 'examples', 'group-containers'),
      'gallery', '--out', out], { encoding: 'utf8' });
    assert.equal(printed.trim(), join(out, 'index.html'));

    const page = await browser.newPage();
    await page.goto(pathToFileURL(join(out, 'index.html')).href);
    await page.waitForLoadState('load');

    const images = await page.$$eval('img', (all) => all.map((img) => ({
      src: img.getAttribute('src'), complete: img.complete, width: img.naturalWidth,
      shown: img.getBoundingClientRect().width,
    })));
    assert.equal(images.length, 9);
    for (const image of images) {
      assert.ok(image.complete && image.width > 0 && image.shown > 0, `${image.src} does not show`);
    }

    const sections = await page.$$eval('section', (all) => all.map((s) => ({
      kind: s.dataset.kind, name: s.querySelector('h2').textContent,
      description: s.querySelector('p').textContent,
    })));
    assert.deepEqual(sections.map((s) => s.name), ['Tarnix Agents', 'Tarnix Today', 'Tarnix Attention']);
    assert.equal(sections[1].description, "Shows today's Tarnix voice and agent stats.");

    // What a click at a point lands on: the row area there, else the widget's area.
    const hits = await page.$$eval('.widget', (widgets) => widgets.map((widget) => {
      const kind = widget.closest('section').dataset.kind;
      const family = widget.dataset.family;
      // A point is hit-tested only within the viewport.
      widget.scrollIntoView({ block: 'center', inline: 'center' });
      const box = widget.getBoundingClientRect();
      const at = (x, y) => document.elementFromPoint(box.left + x, box.top + y)?.closest('a')?.getAttribute('href');
      const rows = [...widget.querySelectorAll('a.row')].map((row) => {
        const r = row.getBoundingClientRect();
        return { href: row.getAttribute('href'),
          clicked: document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('a')?.getAttribute('href') };
      });
      // A row whose link the page does not follow: a click there lands on no link at all.
      const inert = [...widget.querySelectorAll('.row.inert')].map((row) => {
        const r = row.getBoundingClientRect();
        return { url: row.getAttribute('title'), text: row.textContent,
          clicked: document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)?.closest('a')?.getAttribute('href') ?? null };
      });
      // The header, and the bottom edge inside the rounded corners, lie outside every row.
      return { kind, family, header: at(20, 16), bottom: at(box.width / 2, box.height - 4), rows, inert };
    }));
    assert.equal(hits.length, 9);
    for (const hit of hits) {
      const widgetURL = hit.kind === 'TarnixNeedsAttentionWidget' ? 'tarnix://logs' : 'tarnix://agents';
      assert.equal(hit.header, widgetURL, `${hit.kind} ${hit.family} header`);
      assert.equal(hit.bottom, widgetURL, `${hit.kind} ${hit.family} bottom`);
      for (const row of hit.rows) assert.equal(row.clicked, row.href, `${hit.kind} ${hit.family} row`);
    }
    const agentsLarge = hits.find((h) => h.kind === 'TarnixActiveAgentsWidget' && h.family === 'large');
    assert.equal(agentsLarge.rows.length, 5);
    assert.equal(agentsLarge.rows[0].href, 'tarnix://agent/5F0C8A2E-3B1D-4C6E-9A7F-2D4B6E8C0A1B');
    const attentionSmall = hits.find((h) => h.kind === 'TarnixNeedsAttentionWidget' && h.family === 'small');
    assert.deepEqual(attentionSmall.rows.map((r) => r.href), [
      'tarnix://agent/E2B7D4A9-6C13-4F85-9E0A-B3D6F1C8A527',
      'tarnix://logs']);
    // The settings link is of a scheme the page does not follow: shown, not clickable.
    const settings = 'x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture';
    assert.deepEqual(attentionSmall.inert, [{ url: settings, text: settings, clicked: null }]);
    assert.equal(hits.find((h) => h.kind === 'TarnixTodayStatsWidget').rows.length, 0);
  } finally {
    await browser.close();
    rmSync(out, { recursive: true, force: true });
  }
});

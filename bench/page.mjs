// One run from the page of `srfs4 serve` in headless Chromium, timed as the
// analyst sees it: the form filled, "Simulate the run" clicked, then the
// seconds until the first rows of the table, until the run is done, until
// the report's link; the page's longest task (the browser's long-task
// observer) and when it began, the slowest of a few clicks on the table
// (sort, next page, last page, first page), from the click to the rows
// painted, and the time of a fixed piece of work (the machine's speed).
//
//   node bench/page.mjs URL [CONCEPT FROM TO]
//
// Prints one line of JSON. playwright-core comes from tests/browser
// (npm ci there); CHROMIUM names the browser (default /usr/bin/chromium).
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "tests", "browser", "package.json"));
const { chromium } = require("playwright-core");

const [url, concept = "RTF2", from = "2025-06-01", to = "2026-05-31"] = process.argv.slice(2);
if (!url) {
  console.error("usage: node bench/page.mjs URL [CONCEPT FROM TO]");
  process.exit(2);
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
try {
  const context = await browser.newContext({ locale: "en-US", viewport: { width: 1500, height: 1000 } });
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push({ start: e.startTime, ms: e.duration });
    }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(url);
  await page.locator(`#concept option[value="${concept}"]`).waitFor({ state: "attached" });
  await page.selectOption("#concept", concept);
  await page.fill("#from", from);
  await page.fill("#to", to);
  // The times are taken by the page itself, from the click on.
  await page.evaluate(() => {
    const marks = (window.benchMarks = {});
    const seen = () => {
      const now = performance.now() - window.benchStart;
      if (!marks.rows && document.querySelector("#body-rows tr")) marks.rows = now;
      const text = document.getElementById("progress-text").textContent;
      if (!marks.done && /^Done:/.test(text)) marks.done = now;
      const report = document.getElementById("report-item");
      if (!marks.report && marks.done && report && !report.hidden &&
          document.getElementById("report-link").getAttribute("href") !== "#") marks.report = now;
    };
    new MutationObserver(seen).observe(document.body, { childList: true, subtree: true,
                                                        characterData: true, attributes: true });
    document.getElementById("start").addEventListener("click", () => { window.benchStart = performance.now(); },
                                                      { capture: true });
  });
  await page.click("#start");
  await page.waitForFunction(() => window.benchMarks.report || /^The run could not/.test(
    document.getElementById("progress-text").textContent), null, { timeout: 900000, polling: 100 });
  const marks = await page.evaluate(() => window.benchMarks);

  // Each click timed from the click to the next frame after the rows changed.
  const clicks = {};
  for (const [name, selector] of [["sort", "#head-row th:nth-child(6) button"], ["next", "#page-next"],
                                  ["last", "#page-last"], ["first", "#page-first"]]) {
    clicks[name] = await page.evaluate((sel) => new Promise((resolve) => {
      const body = document.getElementById("body-rows");
      const before = Array.from(body.children).map((tr) => tr.dataset.employee).join();
      const start = performance.now();
      const check = () => {
        const now = Array.from(body.children).map((tr) => tr.dataset.employee).join();
        if (now !== before) requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
        else setTimeout(check, 5);
      };
      document.querySelector(sel).click();
      check();
    }), selector);
  }
  // The longest task, and when it began (seconds after the click: before
  // "Done", at it, or during the clicks after the report).
  const [tasks, start] = await page.evaluate(() => [window.longTasks, window.benchStart]);
  const longest = tasks.reduce((a, b) => (b.ms > a.ms ? b : a), { ms: 0, start: NaN });
  // How fast the machine is now: the fixed piece of work of the browser
  // test (best of three), 100 ms on the machine its budget was set on.
  const work = await page.evaluate(() => {
    let best = Infinity;
    for (let round = 0; round < 3; round++) {
      const t0 = performance.now();
      const a = [];
      for (let i = 0; i < 300000; i++) a.push((i * 7919) % 100003);
      a.sort((x, y) => x - y);
      best = Math.min(best, performance.now() - t0);
    }
    return best;
  });
  const round = (ms) => (ms === undefined ? null : Math.round(ms));
  console.log(JSON.stringify({
    rows_s: marks.rows / 1000, done_s: marks.done / 1000, report_s: marks.report / 1000,
    longest_task_ms: round(longest.ms), long_tasks: tasks.length,
    longest_at_s: Number.isNaN(longest.start) ? null : (longest.start - start) / 1000,
    work_ms: round(work),
    slowest_click_ms: round(Math.max(...Object.values(clicks))), clicks: Object.fromEntries(
      Object.entries(clicks).map(([k, v]) => [k, round(v)])),
  }));
  if (process.env.SRFS4_SCREENSHOT) await page.screenshot({ path: process.env.SRFS4_SCREENSHOT });
} finally {
  await browser.close();
}

// One run from the page of `srfs4 serve` in headless Chromium, timed as the
// analyst sees it: the form filled, "Simulate the run" clicked, then the
// seconds until the first rows of the table, until the run is done, until
// the report's link; the page's longest task (the browser's long-task
// observer) and the slowest of a few clicks on the table (sort, next page,
// last page, first page), from the click to the rows painted.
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
      for (const e of list.getEntries()) window.longTasks.push(e.duration);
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
  const tasks = await page.evaluate(() => window.longTasks);
  const round = (ms) => (ms === undefined ? null : Math.round(ms));
  console.log(JSON.stringify({
    rows_s: marks.rows / 1000, done_s: marks.done / 1000, report_s: marks.report / 1000,
    longest_task_ms: round(Math.max(0, ...tasks)), long_tasks: tasks.length,
    slowest_click_ms: round(Math.max(...Object.values(clicks))), clicks: Object.fromEntries(
      Object.entries(clicks).map(([k, v]) => [k, round(v)])),
  }));
  if (process.env.SRFS4_SCREENSHOT) await page.screenshot({ path: process.env.SRFS4_SCREENSHOT });
} finally {
  await browser.close();
}

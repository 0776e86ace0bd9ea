// End-to-end test of the page of `srfs4 serve` in a real headless Chromium:
// a sample company (srfs4 demo), the server on a free loopback port, the
// form filled and a run started, the table checked against the export file,
// the export downloaded, one explanation opened, refused input shown. The
// page's tests run once in English and once in Spanish (the browser's
// language), with the texts each language shows. A run from the page is a
// simulation first: its charts are looked at, it is stored, two employees'
// percentages are read from the database, and the run is undone.
//
// Environment: SRFS4_BINARY (default ../../build/srfs4), CHROMIUM (default
// /usr/bin/chromium), SRFS4_SCREENSHOT_DIR (default ./output).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const binary = process.env.SRFS4_BINARY || path.join(here, "..", "..", "build", "srfs4");
const browserPath = process.env.CHROMIUM || "/usr/bin/chromium";
const shots = process.env.SRFS4_SCREENSHOT_DIR || path.join(here, "output");

// The sample company's run: concept and period of `srfs4 demo`.
const CONCEPT = "RTF2";
const FROM = "2025-06-01";
const TO = "2026-05-31";

let work, server, url, browser;
// A generated company of 20,000 employees and its own server, made once for
// the languages' tests that use it.
const BIG_EMPLOYEES = 20000;
let bigServer, bigUrl;
let bigReady = null;
function bigCompany() {
  bigReady ??= (async () => {
    const db = path.join(work, "big.db");
    execFileSync(binary, ["gen", "--db", db, "--employees", String(BIG_EMPLOYEES), "--seed", "1"],
                 { stdio: "pipe" });
    mkdirSync(path.join(work, "big-web"));
    ({ child: bigServer, url: bigUrl } = await startServer(db, path.join(work, "big-web")));
  })();
  return bigReady;
}

// How long the fixed piece of work of the long-task check takes on the
// machine its 100 ms budget was set on.
const REFERENCE_WORK_MS = 100;

// What the page shows in each language; the procedure's own texts (the
// export's titles, its messages) are the same in both.
const LANGUAGES = {
  en: {
    locale: "en-US",
    heading: "Semi-annual withholding recalculation",
    done: "Done:",
    reportLine: /^report: page [\d,]+ of [\d,]+$/,
    explanationOf: "Explanation of employee E0001",
    explanationWords: /Months to divide by/,
    notADate: "is not a date YYYY-MM-DD",
    quote: "holds a quote",
    lastDay: "2026-05-31",
    nobodyCalculated: /nobody was calculated: the run stopped before its first employee/i,
    noPeriod: "The period has no first or no last day: the procedure did not go on.",
    started: "Started",
    stored: "Stored: the results are the same as the simulation's.",
    restored: /employees restored: \d+/,
    storeQuestion: /^Store \d+ percentages\? \d+ of them change\.$/,
    storedAlready: /was stored already by run \d+ .*Store it again all the same\?$/,
    other: "es",
    otherHeading: "Recálculo semestral de la retención en la fuente",
  },
  es: {
    locale: "es-CO",
    heading: "Recálculo semestral de la retención en la fuente",
    done: "Terminado:",
    reportLine: /^reporte: página [\d.]+ de [\d.]+$/,
    explanationOf: "Explicación del empleado E0001",
    explanationWords: /Meses para dividir/,
    notADate: "no es una fecha AAAA-MM-DD",
    quote: "contiene una comilla",
    lastDay: "31/05/2026",
    nobodyCalculated: /no se calculó a nadie: el cálculo se detuvo antes de su primer empleado/i,
    noPeriod: "El período no tiene primer o último día: el procedimiento no continuó.",
    started: "Inicio",
    stored: "Guardado: los resultados son los mismos de la simulación.",
    restored: /empleados restaurados: \d+/,
    storeQuestion: /^¿Guardar \d+ porcentajes\? Cambian \d+\.$/,
    storedAlready: /ya fue guardado por el cálculo \d+ .*¿Guardarlo de nuevo de todos modos\?$/,
    other: "en",
    otherHeading: "Semi-annual withholding recalculation",
  },
};

function startServer(db, out, extra = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ["serve", "--db", db, "--listen", "127.0.0.1:0", "--out", out, ...extra],
                        { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, SRFS4_TOKEN: "" } });
    let seen = "";
    const timer = setTimeout(() => reject(new Error("the server did not start: " + seen)), 15000);
    const onData = (chunk) => {
      seen += chunk;
      const m = /(?:listening on|escuchando en) (http:\/\/127\.0\.0\.1:\d+\/)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve({ child, url: m[1] });
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (c) => { seen += c; });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error("the server ended (" + code + "): " + seen)); });
  });
}

// Counts grouped in thousands as the page writes them in its language.
const count = (n, locale = "en-US") => Number(n).toLocaleString(locale);

// A figure the page wrote in its language, as a number.
function fromLocal(text, locale) {
  const [group, mark] = locale === "es-CO" ? [".", ","] : [",", "."];
  return Number(text.split(group).join("").replace(mark, "."));
}

// An export field ("1,234,567.50", "14.85", "31.05.2026") as the page
// writes it in its language (Spanish: "1.234.567,50", "14,85", "31/05/2026").
function localField(text, locale) {
  const date = /^(\d\d)\.(\d\d)\.(\d{4})$/.exec(text);
  if (date) return locale === "es-CO" ? `${date[1]}/${date[2]}/${date[3]}` : `${date[3]}-${date[2]}-${date[1]}`;
  const m = /^(-?)([\d,]+)(?:\.(\d+))?$/.exec(text);
  if (!m) return text;
  const places = m[3] ? m[3].length : 0;
  return new Intl.NumberFormat(locale, { minimumFractionDigits: places, maximumFractionDigits: places })
    .format(Number(m[1] + m[2].replace(/,/g, "") + (m[3] ? "." + m[3] : "")));
}

// The export file's lines as fields, blanks around them removed; the last
// (empty) field after the final "|" dropped.
function exportRows(text) {
  const lines = text.split("\r\n").filter((l) => l !== "");
  return lines.map((l) => l.split("|").slice(0, -1).map((f) => f.trim()));
}

before(async () => {
  work = mkdtempSync(path.join(tmpdir(), "srfs4-browser-"));
  execFileSync(binary, ["demo", "--out", work], { stdio: "pipe" });
  mkdirSync(path.join(work, "web"));
  ({ child: server, url } = await startServer(path.join(work, "demo.db"), path.join(work, "web")));
  browser = await chromium.launch({ executablePath: browserPath, args: ["--no-sandbox"] });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill("SIGTERM");
  if (bigServer) bigServer.kill("SIGTERM");
  if (work) rmSync(work, { recursive: true, force: true });
});

// The percentage stored in the employee record, as the export writes it.
function storedPercent(db, code) {
  const out = execFileSync("sqlite3", [db, `SELECT printf('%.2f', PORC_RET) FROM EMP WHERE EMPLEADO = '${code}'`]);
  return out.toString().trim();
}

for (const [lang, say] of Object.entries(LANGUAGES)) {

test(`${lang}: a run from the page: table, export file, explanation`, async () => {
  const context = await browser.newContext({ acceptDownloads: true, locale: say.locale,
                                             viewport: { width: 1500, height: 1000 } });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  await page.goto(url);
  assert.equal(await page.locator("h1").textContent(), say.heading);
  assert.equal(await page.getAttribute("html", "lang"), lang);

  await page.locator(`#concept option[value="${CONCEPT}"]`).waitFor({ state: "attached" });
  // The form proposes the twelve months up to the sample's latest payroll month.
  await page.locator("#period-hint").filter({ hasText: say.lastDay }).waitFor();
  assert.equal(await page.inputValue("#from"), FROM);
  assert.equal(await page.inputValue("#to"), TO);
  await page.selectOption("#concept", CONCEPT);
  await page.fill("#from", FROM);
  await page.fill("#to", TO);
  await page.fill("#employees", "");
  await page.click("#start");

  const rows = page.locator("#body-rows tr");
  await rows.first().waitFor({ timeout: 60000 });
  await assert.doesNotReject(page.locator("#progress-text", { hasText: say.done }).waitFor());
  const heads = await page.locator("#head-row th").allTextContents();
  assert.equal(heads[4].trim(), "PORC ANTERIOR");
  assert.equal(heads[5].trim(), "PORC ACTUAL");
  assert.ok((await rows.count()) > 40, "the sample company calculates more than 40 employees");
  // The report, drawn after the results, comes when whole.
  await page.locator("#report-link").waitFor({ timeout: 60000 });
  assert.ok(await page.locator("#report-progress").isHidden(), "no report line once it is whole");
  assert.ok(await page.locator("#workbook-link").isVisible());
  assert.ok(await page.locator("#procedure-message").isHidden());

  // The export file, downloaded through the page's link.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#export-link")]);
  const saved = path.join(work, "downloaded.txt");
  await download.saveAs(saved);
  const fileRows = exportRows(readFileSync(saved, "utf8"));
  assert.equal(fileRows[0][0], "EMPLEADO");
  assert.equal(fileRows[0].length, 25);
  const byCode = new Map(fileRows.slice(1).map((r) => [r[0], r]));
  assert.equal(byCode.size, await rows.count());

  // The report drawn after the run and the workbook, through their links.
  for (const [link, name, magic] of [["#report-link", "downloaded.pdf", "%PDF-"],
                                     ["#workbook-link", "downloaded.xlsx", "PK"]]) {
    const [file] = await Promise.all([page.waitForEvent("download"), page.click(link)]);
    const where = path.join(work, name);
    await file.saveAs(where);
    assert.equal(readFileSync(where).subarray(0, magic.length).toString("latin1"), magic, name);
  }

  // Two employees' new (and previous) percentages on the page against the file.
  for (const code of ["E0001", "E0002"]) {
    const cells = await page.locator(`#body-rows tr[data-employee="${code}"] td`).allTextContents();
    const line = byCode.get(code);
    assert.ok(line, code + " is in the export file");
    // Figures and dates in the page's language; the export keeps its own.
    assert.equal(cells[5], localField(line[5], say.locale), code + " PORC ACTUAL");
    assert.equal(cells[4], localField(line[4], say.locale), code + " PORC ANTERIOR");
    assert.equal(cells[7], localField(line[6], say.locale), code + " " + heads[7]);
    assert.equal(cells[24], localField(line[23], say.locale), code + " F. ANTIGUEDAD");
    assert.equal(cells[1], line[1], code + " NOMBRE");
  }

  // How each column is shown comes from the server's description of it:
  // codes and dates as written, numbers aligned, the difference after PORC ACTUAL.
  const first = rows.first().locator("td");
  assert.doesNotMatch(await first.nth(0).getAttribute("class") || "", /\bnum\b/, "EMPLEADO");
  assert.match(await first.nth(5).getAttribute("class"), /\bnum\b.*\bpct\b/, "PORC ACTUAL");
  assert.match(await first.nth(6).getAttribute("class"), /\bnum\b.*\bdiff\b/, "the difference");
  assert.equal(heads[24].trim(), "F. ANTIGUEDAD");
  assert.equal(await first.nth(24).getAttribute("class"), null, "F. ANTIGUEDAD");
  assert.ok(await page.locator("#head-row th").nth(5).locator("button").getAttribute("title"),
            "PORC ACTUAL says what it holds");

  // Sorting by the new percentage, highest first after two clicks.
  const pctHeader = page.locator("#head-row th").nth(5).locator("button");
  await pctHeader.click();
  await pctHeader.click();
  await assert.doesNotReject(page.locator("#head-row th[aria-sort=descending]").waitFor());
  const sorted = (await page.locator("#body-rows tr td:nth-child(6)").allTextContents()).map(Number);
  assert.deepEqual(sorted, [...sorted].sort((a, b) => b - a));

  mkdirSync(shots, { recursive: true });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(shots, `serve-result-${lang}.png`) });

  // One employee's explanation.
  await page.locator('#body-rows tr[data-employee="E0001"] button.explain').click();
  const explanation = page.locator("#explanation-text");
  await explanation.filter({ hasText: say.explanationOf }).waitFor({ timeout: 60000 });
  const text = await explanation.textContent();
  assert.match(text, say.explanationWords);
  assert.match(text, new RegExp(byCode.get("E0001")[5].replace(".", "\\.")));

  await page.locator("#explanation").screenshot({ path: path.join(shots, `serve-explanation-${lang}.png`) });

  // The switch turns the page into the other language, and keeps it.
  await page.click(`#lang-${say.other}`);
  await page.locator("h1", { hasText: say.otherHeading }).waitFor();
  assert.equal(await page.getAttribute("html", "lang"), say.other);
  await page.goto(url);
  assert.equal(await page.locator("h1").textContent(), say.otherHeading);
  assert.deepEqual(problems, []);
  await context.close();
});

test(`${lang}: simulate, look at the charts, store, undo`, async () => {
  const db = path.join(work, "demo.db");
  const codes = ["E0001", "E0002"];
  // Percentages the run will change: the demo stored its own already.
  execFileSync("sqlite3", [db, "UPDATE EMP SET PORC_RET = 0.5 WHERE EMPLEADO IN ('E0001', 'E0002')"]);
  const context = await browser.newContext({ locale: say.locale, viewport: { width: 1500, height: 1000 } });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  await page.goto(url);
  await page.locator(`#concept option[value="${CONCEPT}"]`).waitFor({ state: "attached" });
  await page.selectOption("#concept", CONCEPT);
  await page.fill("#employees", "");
  await page.click("#start");
  await page.locator("#progress-text", { hasText: say.done }).waitFor({ timeout: 60000 });

  // The simulation stored nothing; the page says so and shows what would change.
  assert.ok(await page.locator("#simulation-note").isVisible());
  assert.ok((await page.locator("#change-summary li").count()) >= 3);
  const simulated = {};
  for (const code of codes) {
    const cells = await page.locator(`#body-rows tr[data-employee="${code}"] td`).allTextContents();
    assert.equal(cells[4], localField("0.50", say.locale), code + " PORC ANTERIOR");
    simulated[code] = cells[5];
    const points = Math.round(fromLocal(cells[5], say.locale) * 100) - 50;
    assert.equal(cells[6], (points > 0 ? "+" : points < 0 ? "-" : "") +
                 localField((Math.abs(points) / 100).toFixed(2), say.locale), code + " difference in points");
    assert.equal(storedPercent(db, code), "0.50", code + " not stored by the simulation");
  }
  assert.notEqual(simulated.E0001, localField("0.50", say.locale), "the run changes E0001");

  // The two charts, drawn by the embedded library (no request leaves the server).
  await page.locator("#charts").waitFor();
  for (const id of ["#chart-distribution", "#chart-compare"]) {
    const box = await page.locator(id).boundingBox();
    assert.ok(box && box.width > 200 && box.height > 100, id + " is drawn");
  }
  mkdirSync(shots, { recursive: true });
  await page.locator("#charts").screenshot({ path: path.join(shots, `serve-charts-${lang}.png`) });

  // Stored for real after a confirmation that says how many percentages it
  // stores; the demo stored this semester already, so the page asks again.
  const asked = [];
  const answer = (d) => { asked.push(d.message()); d.accept(); };
  page.on("dialog", answer);
  await page.click("#store");
  await page.locator("#stored-note", { hasText: say.stored }).waitFor({ timeout: 60000 });
  // The run has ended (its report drawn after its results): it is in the history.
  await page.locator("#report-link").waitFor({ timeout: 60000 });
  assert.ok(await page.locator("#simulation-note").isHidden());
  for (const code of codes)
    assert.equal(localField(storedPercent(db, code), say.locale), simulated[code], code + " stored");
  page.off("dialog", answer);
  assert.match(asked[0], say.storeQuestion);
  assert.match(asked[1], say.storedAlready);
  await page.screenshot({ path: path.join(shots, `serve-stored-${lang}.png`), fullPage: true });

  // The newest real run of the list is undone after a confirmation.
  const newest = page.locator('#history-rows tr[data-kind="run"]').first();
  await newest.locator("button.undo").waitFor();
  // Its start in the server's zone, the zone named; the date in the page's language.
  const historyHeads = await page.locator("#history thead th").allTextContents();
  assert.ok(historyHeads.includes(say.started), JSON.stringify(historyHeads));
  const started = await newest.locator("td").nth(historyHeads.indexOf(say.started)).textContent();
  assert.match(started, say.locale === "es-CO" ? /^\d\d\/\d\d\/\d{4} \d\d:\d\d \(.*UTC.*\)$/
                                              : /^\d{4}-\d\d-\d\d \d\d:\d\d \(.*UTC.*\)$/, started);
  page.once("dialog", (d) => d.accept());
  await newest.locator("button.undo").click();
  await page.locator("#history-message", { hasText: say.restored }).waitFor();
  for (const code of codes) assert.equal(storedPercent(db, code), "0.50", code + " back after the undo");
  await page.locator('#history-rows tr[data-kind="undo"]').first().waitFor();
  await page.locator("#history").screenshot({ path: path.join(shots, `serve-history-${lang}.png`) });
  assert.deepEqual(problems, []);
  await context.close();
});

// A company of 20,000: the progress moves while the run goes (counts, then
// what the run makes after its employees), the rows come, and the server's
// sorting and paging show the rows of the export file in the order asked for.
test(`${lang}: 20,000 employees: the progress moves, the rows are sorted and paged`, async () => {
  await bigCompany();
  const context = await browser.newContext({ locale: say.locale, viewport: { width: 1500, height: 1000 } });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  // The page's tasks longer than 50 ms, as the browser's long-task observer sees them.
  await page.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push(Math.round(e.duration));
    }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(bigUrl);
  await page.locator(`#concept option[value="${CONCEPT}"]`).waitFor({ state: "attached" });
  await page.selectOption("#concept", CONCEPT);
  await page.fill("#from", FROM);
  await page.fill("#to", TO);
  // Every text the progress line shows, as the page writes it.
  // The report's own line too, and whether its link was there at each text.
  await page.evaluate(() => {
    const line = document.getElementById("progress-text");
    window.progressSeen = [];
    new MutationObserver(() => window.progressSeen.push(line.textContent))
      .observe(line, { childList: true, characterData: true, subtree: true });
    const report = document.getElementById("report-progress");
    window.reportSeen = [];
    new MutationObserver(() => window.reportSeen.push([report.textContent,
                                                       !document.getElementById("report-item").hidden]))
      .observe(report, { childList: true, characterData: true, subtree: true });
  });
  await page.click("#start");
  await page.locator("#progress-text", { hasText: say.done }).waitFor({ timeout: 180000 });
  // Done before the report: its pages counted on their own line, its link once whole.
  assert.ok(await page.locator("#report-item").isHidden() || await page.locator("#report-progress").isHidden());
  await page.locator("#report-link").waitFor({ timeout: 180000 });
  const reportSeen = await page.evaluate(() => window.reportSeen);
  const pageLines = reportSeen.filter(([text]) => say.reportLine.test(text));
  assert.ok(pageLines.length >= 1, "the report's pages counted: " + JSON.stringify(reportSeen));
  assert.ok(pageLines.every(([, linked]) => !linked), "no report link while it is drawn");

  const seen = await page.evaluate(() => window.progressSeen);
  const running = new Set(seen.filter((text) => / – /.test(text)));
  assert.ok(running.size >= 3, "the progress moved while the run went: " + JSON.stringify([...running]));

  // The first page of rows, and the export file they come from.
  const rows = page.locator("#body-rows tr");
  await rows.nth(199).waitFor();
  assert.equal(await rows.count(), 200, "one page of rows, not the whole company");
  // Read by the test's own client, not by the page: the page's tasks are timed.
  const href = await page.getAttribute("#export-link", "href");
  const text = await (await context.request.get(new URL(href, bigUrl).href)).text();
  const lines = exportRows(text).slice(1);
  assert.ok(lines.length > 15000, "most of the 20,000 are calculated: " + lines.length);
  assert.ok(await page.locator("#pager-text").filter({ hasText: count(lines.length, say.locale) }).isVisible());
  const shown = async () => rows.evaluateAll((trs) => trs.map((tr) => tr.dataset.employee));
  assert.deepEqual(await shown(), lines.slice(0, 200).map((l) => l[0]), "the file's order first");

  // Highest new percentage first (ties in the file's order), page by page.
  const byNew = lines.map((l, i) => ({ code: l[0], pct: Number(l[5]), i }))
    .sort((a, b) => b.pct - a.pct || a.i - b.i).map((r) => r.code);
  const pctHeader = page.locator("#head-row th").nth(5).locator("button");
  await pctHeader.click();
  await pctHeader.click();
  await page.locator("#head-row th[aria-sort=descending]").waitFor();
  assert.deepEqual(await shown(), byNew.slice(0, 200), "sorted by PORC ACTUAL, highest first");
  await page.click("#page-next");
  await page.locator("#page-prev:enabled").waitFor();
  assert.deepEqual(await shown(), byNew.slice(200, 400), "the second page of that order");

  // The last page, a page by its number, and back to the first.
  const pages = Math.ceil(lines.length / 200);
  await page.click("#page-last");
  await page.locator("#page-next:disabled").waitFor();
  assert.deepEqual(await shown(), byNew.slice((pages - 1) * 200), "the last page");
  assert.equal(await page.inputValue("#page-number"), String(pages));
  for (const [asked, expected] of [["7", 7], ["0", 1], [String(pages + 5), pages]]) {
    await page.fill("#page-number", asked);
    await page.press("#page-number", "Enter");
    await page.waitForFunction(([codes]) => Array.from(document.querySelectorAll("#body-rows tr"))
      .map((tr) => tr.dataset.employee).join() === codes.join(), [byNew.slice((expected - 1) * 200, expected * 200)]);
  }
  await page.click("#page-first");
  await page.locator("#page-first:disabled").waitFor();
  assert.deepEqual(await shown(), byNew.slice(0, 200), "the first page again");

  // Scrolled sideways to the end, the code and the name are still in view.
  const wrap = page.locator("#result .table-wrap");
  await wrap.evaluate((el) => { el.scrollLeft = el.scrollWidth; });
  const wrapBox = await wrap.boundingBox();
  for (const i of [0, 1]) {
    const cell = await rows.first().locator("td").nth(i).boundingBox();
    assert.ok(cell.x >= wrapBox.x - 1 && cell.x + cell.width <= wrapBox.x + wrapBox.width,
              "column " + i + " in view: " + JSON.stringify([cell, wrapBox]));
  }
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `serve-20000-sideways-${lang}.png`) });
  await wrap.evaluate((el) => { el.scrollLeft = 0; });

  // The comparison of so many is drawn from a grid of counts: fewer marks
  // than employees, their counts adding up to every employee calculated.
  await page.locator("#charts").waitFor();
  await page.waitForFunction(() => Chart.getChart(document.getElementById("chart-compare")));
  const [marks, counted] = await page.evaluate(() => {
    const sets = Chart.getChart(document.getElementById("chart-compare")).data.datasets.slice(0, -1);
    const cells = sets.flatMap((d) => d.data);
    return [cells.length, cells.reduce((sum, c) => sum + c.n, 0)];
  });
  assert.equal(counted, lines.length, "every employee counted in the grid");
  assert.ok(marks < lines.length / 4, "one mark per cell: " + marks);

  // No task of the page took much more than 100 ms, the charts of every
  // employee included. The budget is for a machine as fast as the one it was set on:
  // a fixed piece of work timed in the page afterwards (best of three)
  // scales it for a slower one, such as a small CI runner.
  const longest = Math.max(0, ...await page.evaluate(() => window.longTasks));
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
  // The page aims at 100 ms; a single task of a busy machine (a collection,
  // a layout) has been seen at 110-140 ms, so the check allows half as much
  // again before it fails.
  const budget = 150 * Math.max(1, work / REFERENCE_WORK_MS);
  assert.ok(longest <= budget, "the page's longest task: " + longest + " ms (budget " + Math.round(budget) +
            " ms on this machine, whose fixed work took " + Math.round(work) + " ms)");
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `serve-20000-${lang}.png`) });
  assert.deepEqual(problems, []);
  await context.close();
});

test(`${lang}: refused input is shown on the page and nothing runs`, async () => {
  const page = await browser.newPage({ locale: say.locale });
  await page.goto(url);
  await page.locator(`#concept option[value="${CONCEPT}"]`).waitFor({ state: "attached" });
  const cases = [
    { from: "2025-13-01", to: TO, employees: "", words: say.notADate },
    { from: FROM, to: TO, employees: "E0001, E'0002", words: say.quote },
  ];
  await page.selectOption("#concept", CONCEPT);
  for (const c of cases) {
    await page.fill("#from", c.from);
    await page.fill("#to", c.to);
    await page.fill("#employees", c.employees);
    await page.click("#start");
    await page.locator("#message", { hasText: c.words }).waitFor();
    assert.ok(await page.locator("#result").isHidden());
    assert.ok(await page.locator("#progress").isHidden());
  }
  await page.screenshot({ path: path.join(shots, `serve-refused-${lang}.png`) });
  await page.close();
});

test(`${lang}: a run without a period fails with what the procedure told, in the page's language`, async () => {
  const page = await browser.newPage({ locale: say.locale });
  await page.goto(url);
  await page.locator(`#concept option[value="${CONCEPT}"]`).waitFor({ state: "attached" });
  await page.selectOption("#concept", CONCEPT);
  await page.fill("#from", "");
  await page.fill("#to", TO);
  await page.click("#start");
  // Nobody can be calculated: the run failed, said so, and what the
  // procedure told of it stands under the failure; no rows are shown.
  const message = page.locator("#message");
  await message.filter({ hasText: say.noPeriod }).waitFor({ timeout: 60000 });
  assert.match(await message.textContent(), say.nobodyCalculated);
  assert.ok(await page.locator("#result").isHidden());
  assert.equal(await page.locator("#body-rows tr").count(), 0);
  await page.screenshot({ path: path.join(shots, `serve-period-error-${lang}.png`) });
  await page.close();
});

}

test("a page of another origin cannot start a run", async () => {
  // A request with the Origin of another site, as a foreign page's script would send it.
  const res = await fetch(url + "api/runs", {
    method: "POST",
    headers: { Origin: "http://evil.example", "Content-Type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ concept: CONCEPT, from: FROM, to: TO }),
  });
  assert.equal(res.status, 403);
  assert.match((await res.json()).error, /own page/);
});

// The semester's cycle with roles from the token file: a preparer simulates
// and submits, cannot approve her own simulation (neither a button nor the
// server lets her), an approver approves with a comment, the simulated
// percentages are stored, the notices are downloaded and read back, and a
// second real run of the semester is refused.
test("roles: prepared by one, approved by another, the semester closed", async () => {
  const db = path.join(work, "roles.db");
  execFileSync(binary, ["demo", "--db", db, "--out", path.join(work, "roles-demo")], { stdio: "pipe" });
  // The demo stored the semester: undone, so that the approval opens it again.
  execFileSync(binary, ["undo", "--db", db, "--run", "1", "--user", "setup"], { stdio: "pipe" });
  execFileSync("sqlite3", [db, "UPDATE EMP SET PORC_RET = 0.5 WHERE EMPLEADO IN ('E0001', 'E0002')"]);
  const tokens = { ana: "preparer-token-0123456789", luis: "approver-token-0123456789",
                   root: "admin-token-0123456789abc" };
  const tokenFile = path.join(work, "roles-tokens.txt");
  writeFileSync(tokenFile, `# the payroll team\nana ${tokens.ana} preparer\nluis ${tokens.luis} approver\n` +
                           `root ${tokens.root} admin\n`);
  mkdirSync(path.join(work, "roles-web"));
  const { child, url: rolesUrl } = await startServer(db, path.join(work, "roles-web"),
                                                     ["--token-file", tokenFile]);
  try {
    const open = async (person) => {
      const context = await browser.newContext({ acceptDownloads: true, locale: "en-US", viewport: { width: 1500, height: 1000 } });
      const page = await context.newPage();
      const problems = [];
      page.on("pageerror", (e) => problems.push(e.message));
      await page.goto(rolesUrl + "?token=" + tokens[person]);
      await page.locator("#who", { hasText: person }).waitFor();
      await page.locator(`#concept option[value="${CONCEPT}"]`).waitFor({ state: "attached" });
      return { context, page, problems };
    };

    // The preparer simulates; she may submit, not store.
    const ana = await open("ana");
    await ana.page.selectOption("#concept", CONCEPT);
    await ana.page.click("#start");
    await ana.page.locator("#progress-text", { hasText: "Done:" }).waitFor({ timeout: 60000 });
    assert.ok(await ana.page.locator("#store").isHidden(), "a preparer does not store");
    const simulated = {};
    for (const code of ["E0001", "E0002"])
      simulated[code] = (await ana.page.locator(`#body-rows tr[data-employee="${code}"] td`).allTextContents())[5];
    assert.notEqual(simulated.E0001, localField("0.50", "en-US"));
    await ana.page.click("#submit");
    await ana.page.locator("#history-message", { hasText: "was submitted for approval" }).waitFor();
    const row = ana.page.locator('#history-rows tr[data-state="submitted"]').first();
    await row.waitFor();
    const simId = await row.getAttribute("data-run");
    assert.equal(await row.locator("button.approve").count(), 0, "no approve button for the one who submitted");
    // The server refuses her approval whatever the page shows.
    const refused = await ana.page.evaluate(async (id) => {
      const res = await fetch("/api/history/" + id + "/approve", { method: "POST", body: new URLSearchParams() });
      return { status: res.status, error: (await res.json()).error };
    }, simId);
    assert.equal(refused.status, 403);
    assert.match(refused.error, /ana \(preparer\) may not approve or reject/);
    assert.equal(storedPercent(db, "E0001"), "0.50", "nothing stored yet");
    await ana.page.screenshot({ path: path.join(shots, "serve-roles-submitted.png"), fullPage: true });

    // The approver approves it with a comment: the simulated percentages are stored.
    const luis = await open("luis");
    assert.ok(await luis.page.locator("#start").isDisabled(), "an approver does not simulate");
    const toApprove = luis.page.locator(`#history-rows tr[data-run="${simId}"]`);
    await toApprove.locator("button.approve").waitFor();
    // Before approving, the differences since the simulation: none.
    await toApprove.locator("button.differences").click();
    await luis.page.locator("#history-message", { hasText: `no differences since simulation ${simId}` })
      .waitFor({ timeout: 60000 });
    assert.equal(storedPercent(db, "E0001"), "0.50", "the check stored nothing");
    luis.page.once("dialog", (d) => d.accept("figures checked against the payroll"));
    await toApprove.locator("button.approve").click();
    await luis.page.locator("#stored-note", { hasText: `Approved and stored: the percentages of simulation ${simId}` })
      .waitFor({ timeout: 60000 });
    for (const code of ["E0001", "E0002"])
      assert.equal(localField(storedPercent(db, code), "en-US"), simulated[code], code + " stored");
    const approvedRow = luis.page.locator(`#history-rows tr[data-run="${simId}"]`);
    await approvedRow.filter({ hasText: "approved by luis" }).waitFor();
    assert.match(await approvedRow.textContent(), /figures checked against the payroll/);
    await luis.page.screenshot({ path: path.join(shots, "serve-roles-approved.png"), fullPage: true });

    // The notices of the stored run, downloaded through the page's links and
    // read back: a letter (page) for each employee whose percentage it
    // stored, one PDF each in the zip file, a row each in the workbook.
    const storedRun = execFileSync("sqlite3", [db, `SELECT STORED_RUN FROM SRFS4_REVIEW WHERE RUN_ID = ${simId} ` +
                                                   "AND ACTION = 'approved'"]).toString().trim();
    const written = Number(execFileSync("sqlite3", [db, "SELECT COUNT(*) FROM SRFS4_CHANGE WHERE RECORD_WRITTEN = 1 " +
                                                        `AND RUN_ID = ${storedRun}`]).toString().trim());
    assert.ok(written > 0);
    await luis.page.locator("#notices-item").waitFor();
    const notices = {};
    for (const kind of ["pdf", "zip", "xlsx"]) {
      const [file] = await Promise.all([luis.page.waitForEvent("download"), luis.page.click(`#notices-${kind}-link`)]);
      assert.equal(file.suggestedFilename(), `notices-run-${storedRun}.${kind}`);
      notices[kind] = path.join(work, `roles-notices.${kind}`);
      await file.saveAs(notices[kind]);
    }
    const pages = /Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [notices.pdf]).toString());
    assert.equal(Number(pages[1]), written);
    const letters = execFileSync("pdftotext", ["-layout", notices.pdf, "-"]).toString();
    const name = execFileSync("sqlite3", [db, "SELECT APELLIDOS || ' ' || NOMBRES FROM EMP WHERE EMPLEADO = 'E0001'"])
      .toString().trim();
    assert.ok(letters.includes(`To: ${name} (employee E0001)`), letters.slice(0, 800));
    assert.ok(letters.includes("July 2026"));
    assert.ok(letters.includes(`${simulated.E0001} %`), "E0001's new percentage");
    const each = execFileSync("unzip", ["-Z1", notices.zip]).toString().trim().split("\n");
    assert.equal(each.length, written);
    assert.ok(each.includes("notice-E0001.pdf"));
    const sheet = execFileSync("unzip", ["-p", notices.xlsx, "xl/worksheets/sheet1.xml"]).toString();
    assert.equal((sheet.match(/<row /g) || []).length, written + 1);
    assert.ok(sheet.includes("E0001"));

    // A second real run of the semester is refused when its confirmation is declined.
    const root = await open("root");
    await root.page.selectOption("#concept", CONCEPT);
    await root.page.click("#start");
    await root.page.locator("#progress-text", { hasText: "Done:" }).waitFor({ timeout: 60000 });
    const dialogs = [];
    root.page.on("dialog", (d) => {
      dialogs.push(d.message());
      if (dialogs.length === 1) d.accept(); else d.dismiss();
    });
    await root.page.click("#store");
    await root.page.locator("#message", { hasText: "was stored already by run" }).waitFor({ timeout: 60000 });
    assert.equal(dialogs.length, 2);
    assert.match(dialogs[1], /\(luis, .*Store it again all the same\?$/);
    for (const code of ["E0001", "E0002"])
      assert.equal(localField(storedPercent(db, code), "en-US"), simulated[code]);
    for (const p of [ana, luis, root]) {
      assert.deepEqual(p.problems, []);
      await p.context.close();
    }
  } finally {
    child.kill("SIGTERM");
  }
});

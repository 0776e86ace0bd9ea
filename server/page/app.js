// The page of srfs4 serve: starts a run, follows its progress, shows the
// calculated employees and their explanations. Every text from the server is
// put into the page as text, never as markup. The page's own texts are
// written t("English text") and translated from the message catalog the
// server puts into the page (script #srfs4-messages) for the page's language.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const MESSAGES = (() => {
    try { return JSON.parse($("srfs4-messages").textContent || "{}"); } catch (e) { return {}; }
  })();
  // The figures put in order for "{}" in the text.
  function fill(text, args) {
    let i = 0;
    return text.replace(/\{(\d*)\}/g, (all, n) => String(args[n === "" ? i++ : Number(n)]));
  }
  function t(msgid, ...args) {
    const found = MESSAGES[msgid];
    return fill(typeof found === "string" ? found : msgid, args);
  }
  // Spanish and English both have two forms: one, and every other count.
  function tn(one, other, n, ...args) {
    const found = MESSAGES[one];
    const form = n === 1 ? 0 : 1;
    const text = Array.isArray(found) && found[form] ? found[form] : (n === 1 ? one : other);
    return fill(text, args);
  }
  // Figures as the page's language writes them (Intl.NumberFormat): Spanish
  // as in Colombia, 1.234.567,89 and 01/12/2025; English 1,234,567.89 and
  // 2025-12-01. The export file keeps its own pictures.
  const SPANISH = document.documentElement.lang === "es";
  const LOCALE = SPANISH ? "es-CO" : "en-US";
  const numberFormats = new Map();
  function decimal(n, places) {
    if (!numberFormats.has(places))
      numberFormats.set(places, new Intl.NumberFormat(LOCALE, { minimumFractionDigits: places,
        maximumFractionDigits: places, useGrouping: true }));
    return numberFormats.get(places).format(Number.isFinite(n) ? n : 0);
  }
  const count = (n) => decimal(Number(n), 0);
  // "2026-05-31" -> "31/05/2026" in Spanish, as it is in English.
  function localDate(iso) {
    const m = /^(\d{4})-(\d\d)-(\d\d)$/.exec(iso || "");
    return !m ? "" : SPANISH ? m[3] + "/" + m[2] + "/" + m[1] : iso;
  }
  // A field of the export ("  1,234,567.50", "14.85", "31.05.2026") in the
  // page's language, with the decimals it has; a text as it is.
  function fieldText(text, kind) {
    const t = String(text).trim();
    if (kind === "date") {
      const m = /^(\d\d)\.(\d\d)\.(\d{4})$/.exec(t);
      return m ? localDate(m[3] + "-" + m[2] + "-" + m[1]) : t;
    }
    if (kind !== "percent" && kind !== "money" && kind !== "months") return t;
    const m = /^(-?)([\d,]+)(?:\.(\d+))?$/.exec(t);
    if (!m) return t;
    const places = m[3] ? m[3].length : 0;
    return decimal(Number(m[1] + m[2].replace(/,/g, "") + (m[3] ? "." + m[3] : "")), places);
  }
  const POLL_MS = 400;
  let lastForced = false;
  let current = null;     // { id, columns, rows, and where the code and the percentages are }
  let simulation = null;  // the last simulation shown: { id, request, force }
  const charts = [];      // the Chart objects drawn, destroyed before new ones
  let sortState = { column: -1, descending: false };
  // Who the page speaks to and what the role allows (the server checks every
  // request all the same): { person, role, roles, may: { simulate, store, ... } }.
  let me = { person: "", role: "", roles: false,
             may: { simulate: true, store: true, submit: true, decide: true, undo: true } };
  let lastPost = null;    // { url, body, forced }: asked again when a stored semester is confirmed

  function showMessage(text) {
    const box = $("message");
    box.textContent = text;
    box.hidden = !text;
  }

  async function readJson(response) {
    const type = response.headers.get("Content-Type") || "";
    if (type.startsWith("application/json")) return response.json();
    return { error: (await response.text()).trim() || ("HTTP " + response.status) };
  }

  async function loadConcepts() {
    const select = $("concept");
    try {
      const res = await fetch("/api/concepts", { credentials: "same-origin" });
      const data = await readJson(res);
      if (!res.ok) throw new Error(data.error);
      select.textContent = "";
      for (const c of data.concepts) {
        const o = document.createElement("option");
        o.value = c.code;
        o.textContent = c.name ? c.code + " – " + c.name : c.code;
        select.appendChild(o);
      }
      if (data.concepts.length === 0) {
        const o = document.createElement("option");
        o.value = "";
        o.textContent = t("(no policy concept in table CPT)");
        select.appendChild(o);
      }
    } catch (e) {
      showMessage(t("The policy concepts cannot be read: {}", e.message));
    }
  }

  // A run from the form is a simulation: nothing is stored until the
  // analyst has seen its changes and asks to store them.
  function startRun(event) {
    event.preventDefault();
    const body = new URLSearchParams();
    for (const name of ["concept", "from", "to", "year", "employees"])
      body.set(name, $(name).value.trim());
    body.set("simulate", "1");
    if (event.force) body.set("force", "1");
    return postRun(body, !!event.force);
  }

  // Stores what the simulation shown calculated: the same settings, for real,
  // once the analyst has confirmed how many percentages it stores.
  function storeSimulation() {
    if (!simulation) return;
    const s = simulation.summary || {};
    const changing = (s.up || 0) + (s.down || 0);
    if (!window.confirm(tn("Store {} percentage? {} of them change.", "Store {} percentages? {} of them change.",
                           s.updated || 0, count(s.updated || 0), count(changing))))
      return;
    const q = simulation.request;
    const body = new URLSearchParams({ concept: q.concept, from: q.from, to: q.to, year: q.year,
                                       employees: (q.employees || []).join(","),
                                       stores: simulation.id });
    if (simulation.force) body.set("force", "1");
    return postRun(body, simulation.force);
  }

  // Submits the simulation shown for approval by another person.
  async function submitSimulation() {
    if (!simulation || !simulation.historyId) return;
    await historyAction(simulation.historyId, "submit", new URLSearchParams());
    $("submit").disabled = true;
  }

  async function postRun(body, forced, url) {
    url = url || "/api/runs";
    lastPost = { url, body, forced };
    showMessage("");
    $("result").hidden = true;
    $("explanation").hidden = true;
    showCheck([]);
    $("start").disabled = true;
    $("store").disabled = true;
    lastForced = forced;
    try {
      const res = await fetch(url, { method: "POST", body, credentials: "same-origin" });
      const data = await readJson(res);
      if (!res.ok) {
        showMessage(data.error || t("The run was refused (HTTP {}).", res.status));
        $("start").disabled = !me.may.simulate;
        return;
      }
      $("progress").hidden = false;
      stopClock();
      ticking = null;  // a new run's clock starts from nought
      setProgress(0, 0, t("Starting…"));
      follow(data.id);
    } catch (e) {
      showMessage(t("The server cannot be reached: {}", e.message));
      $("start").disabled = !me.may.simulate;
    }
  }

  // The set-up check's errors and warnings of a run, one line each with its fix.
  function showCheck(findings) {
    const list = $("check-list");
    list.textContent = "";
    for (const f of findings) {
      const li = document.createElement("li");
      li.className = f.severity;
      li.textContent = f.severity === "error" ? t("Error: {} Fix: {}", f.problem, f.fix)
        : t("Warning: {} Fix: {}", f.problem, f.fix);
      list.appendChild(li);
    }
    $("check").hidden = findings.length === 0;
    $("force").hidden = true;
  }

  function setBar(done, total) {
    const share = total > 0 ? Math.min(1, done / total) : 0;
    $("bar-fill").style.width = (share * 100).toFixed(1) + "%";
  }

  function setProgress(done, total, text) {
    stopClock();
    setBar(done, total);
    $("progress-text").textContent = text;
  }

  // The run's clock after the progress text: the time the server gave,
  // counted on by the page between two answers, so that it moves every
  // second whatever the polls' timing (never backwards).
  let ticking = null;
  function setRunningProgress(done, total, text, elapsedMs) {
    stopClock();
    setBar(done, total);
    const since = performance.now() - elapsedMs;
    ticking = { shown: ticking ? ticking.shown : 0, timer: null };
    // Each tick is timed for the start of the run's next second.
    const show = () => {
      const ms = performance.now() - since;
      ticking.shown = Math.max(ticking.shown, Math.floor(ms / 1000));
      $("progress-text").textContent = text + " – " + clock(ticking.shown);
      ticking.timer = setTimeout(show, 1000 - (ms % 1000) + 2);
    };
    show();
  }
  function stopClock() {
    if (ticking && ticking.timer) clearTimeout(ticking.timer);
    if (ticking) ticking.timer = null;
  }

  async function follow(id) {
    let data;
    try {
      const res = await fetch("/api/runs/" + id, { credentials: "same-origin", cache: "no-store" });
      data = await readJson(res);
      if (!res.ok) throw new Error(data.error);
    } catch (e) {
      stopClock();
      showMessage(t("The run cannot be followed: {}", e.message));
      $("start").disabled = !me.may.simulate;
      return;
    }
    const done = data.total > 0 ? t("{} of {}", count(data.processed), count(data.total))
      : count(data.processed);
    // Done for the analyst once the employees, the export file and the
    // workbook are: the report follows on its own line, its link once whole.
    if (data.state === "running" && data.resultsReady) {
      if (!(current && current.id === data.id && current.finished)) {
        await nextTask();
        showDone(data, done);
      }
      showReportProgress(data);
      setTimeout(() => followReport(id), POLL_MS);
      return;
    }
    if (data.state === "queued" || data.state === "running") {
      // Runs over the database are made one at a time; a queued one waits its turn.
      // While the employees go, the text after the dash is the procedure's own
      // progress line; after them, what the run is making (workbook, report),
      // and the run's clock, so the page never looks frozen.
      const doing = data.phaseText || (data.current ? data.current.trim() : t("starting"));
      if (data.state === "queued")
        setProgress(0, 0, tn("Waiting for {} run to end first…", "Waiting for {} runs to end first…",
                             data.waiting, count(data.waiting)));
      else
        setRunningProgress(data.processed, data.total, done + " – " + doing, data.elapsedMs || 0);
      // The rows are shown as soon as the export file is complete.
      if (data.rowsReady && !(current && current.id === data.id)) showTable(data);
      setTimeout(() => follow(id), POLL_MS);
      return;
    }
    // A finished run's answer holds every employee's percentages: what is
    // made of it is shown in tasks of its own, so that the page never
    // freezes for the time of all of them.
    await nextTask();
    $("report-progress").hidden = true;
    $("start").disabled = !me.may.simulate;
    $("store").disabled = false;
    showCheck(data.check || []);
    loadHistory();
    if (data.state === "failed") {
      // Rows shown while the run made its other files are not its result.
      $("result").hidden = true;
      current = null;
      setProgress(0, 0, t("The run could not be made."));
      // The procedure's own message, when it said why, under the failure.
      showMessage([data.failure || t("The run could not be made."),
                   ...(data.messages || []).map((m) => m.trim())].join("\n"));
      // A run stopped by errors of the set-up may be made all the same.
      $("force").hidden = !(data.check || []).some((f) => f.severity === "error");
      // A semester stored already is stored again only when confirmed.
      if (data.semesterClosed && lastPost &&
          window.confirm(t("{} Store it again all the same?", data.failure))) {
        const body = new URLSearchParams(lastPost.body);
        body.set("again", "1");
        postRun(body, lastPost.forced, lastPost.url);
      }
      return;
    }
    if (current && current.id === data.id && current.finished) showReport(data);
    else showDone(data, done);
  }

  // While the report of a run whose results are shown is drawn, only what
  // changes is asked for (its page of pages); the full status once it ends.
  async function followReport(id) {
    let data;
    try {
      const res = await fetch("/api/runs/" + id + "/progress", { credentials: "same-origin", cache: "no-store" });
      data = await readJson(res);
      if (!res.ok) throw new Error(data.error);
    } catch (e) {
      showMessage(t("The run cannot be followed: {}", e.message));
      $("start").disabled = !me.may.simulate;
      return;
    }
    if (data.state !== "running") return follow(id);
    showReportProgress(data);
    setTimeout(() => followReport(id), POLL_MS);
  }
  function showReportProgress(data) {
    const line = $("report-progress");
    line.textContent = data.reportPages > 0
      ? t("report: page {} of {}", count(data.reportPage), count(data.reportPages))
      : t("report: starting");
    line.hidden = false;
  }

  // The run's results, shown once: its line of progress says done.
  function showDone(data, done) {
    if (data.periodError)
      setProgress(1, 1, t("Stopped: the procedure did not go on (its message is below)."));
    else
      setProgress(1, 1, t("Done: {} employees read, {} calculated.", done, count(data.calculated)));
    if (!(current && current.id === data.id)) showTable(data);
    showFinished(data);
  }

  // The report's link, once the report is whole.
  function showReport(data) {
    $("report-item").hidden = !data.report;
    if (data.report) {
      $("report-link").href = data.report;
      $("report-link").setAttribute("download", "SRFS4-" + data.id + ".pdf");
    }
  }

  // "1:05": minutes and seconds of the run.
  function clock(seconds) {
    return Math.floor(seconds / 60) + ":" + String(seconds % 60).padStart(2, "0");
  }

  // "+1,70", "-0,25", "0,00" ("+1.70" in English): the new percentage less
  // the previous one, in points, worked out in hundredths.
  function pointsText(before, after) {
    const d = Math.round(after * 100) - Math.round(before * 100);
    const sign = d > 0 ? "+" : d < 0 ? "-" : "";
    return sign + decimal(Math.abs(d) / 100, 2);
  }

  function showSummary(data, calculated) {
    const what = calculated === 0 ? t("No employee calculated")
      : tn("{} employee calculated", "{} employees calculated", calculated, count(calculated));
    $("summary").textContent = t("{} (concept {}, {} to {}).", what, data.request.concept,
      localDate(data.request.from) || t("no date"), localDate(data.request.to) || t("no date"));
  }

  // The rows of a run whose export file is complete: the table and the
  // export file; what comes at the end of the run (its other files, the
  // summary of changes, the charts, the explanations) waits for it.
  function showTable(data) {
    // The table: the export's columns as the server describes them, with the
    // difference in points right after the new percentage.
    const columns = (data.columns || []).slice();
    const positions = data.positions || {};
    const before = positions.before, after = positions.after;
    const comparable = before >= 0 && before < columns.length && after >= 0 && after < columns.length;
    const diff = comparable ? after + 1 : -1;
    if (comparable)
      columns.splice(diff, 0, { title: t("DIFFERENCE (POINTS)"), kind: "points",
                                meaning: t("the new percentage less the previous one, in points") });
    // Places in a row as the server sends it, and as shown with the difference added.
    const shown = (c) => !(c >= 0) ? -1 : c + (comparable && c > after ? 1 : 0);
    // The server sorts the rows and sends them a page at a time.
    current = { id: data.id, columns, before, after, diff, employeeShown: shown(positions.employee),
                beforeShown: shown(before), rows: [], total: data.rowCount || 0, offset: 0,
                finished: false };
    sortState = { column: -1, descending: false };
    for (const part of ["procedure-message", "simulation-note", "stored-note", "change-summary",
                        "store-actions", "charts", "report-item", "workbook-item", "supports-item",
                        "notices-item"])
      $(part).hidden = true;
    while (charts.length) charts.pop().destroy();
    showSummary(data, current.total);
    document.querySelector(".table-wrap").hidden = current.total === 0;
    $("pager").hidden = current.total <= PAGE_ROWS;
    $("export-link").href = data.export || "#";
    $("export-link").setAttribute("download", "SRFS4-" + data.id + ".txt");
    $("log-link").href = "/api/runs/" + data.id + "/log";
    drawHead();
    drawRows();
    $("result").hidden = false;
    loadRows(0);
  }

  // The rest of a finished run's result.
  function showFinished(data) {
    current.finished = true;
    const proc = $("procedure-message");
    proc.textContent = (data.messages || []).map((m) => m.trim()).join("\n");
    proc.hidden = proc.textContent === "";
    showSummary(data, data.calculated);
    $("export-link").href = data.export || "#";
    showReport(data);
    $("workbook-item").hidden = !data.workbook;
    if (data.workbook) {
      $("workbook-link").href = data.workbook;
      $("workbook-link").setAttribute("download", "SRFS4-" + data.id + ".xlsx");
    }
    // A stored run has the supports of its employees.
    const stored = data.historyId !== null && !data.simulation;
    $("supports-item").hidden = !stored;
    if (stored) $("supports-link").href = "/api/runs/" + data.id + "/support";
    // And the notices of the employees whose percentage it stored.
    $("notices-item").hidden = !stored;
    if (stored)
      for (const kind of ["pdf", "zip", "xlsx"])
        $("notices-" + kind + "-link").href = "/api/runs/" + data.id + "/notices?file=" + kind;
    current.stored = stored;
    drawRows();  // the explanations may be asked now
    showChanges(data);
  }

  // Lets the browser paint and take clicks before the page goes on.
  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

  const PAGE_ROWS = 200;
  // Kinds of column shown as they are written, not as numbers.
  const WORD_KINDS = new Set(["code", "text", "date"]);

  // One page of the rows in the order chosen, the difference column added.
  // Only the answer to the last page asked for is shown (clicks may overtake
  // each other's answers).
  let rowsAsked = 0;
  async function loadRows(offset) {
    const run = current;
    const asked = ++rowsAsked;
    const q = new URLSearchParams({ offset: String(Math.max(0, offset)), limit: String(PAGE_ROWS) });
    const c = sortState.column;
    if (c >= 0) {
      // The server numbers the export's own columns: the difference is not one of them.
      q.set("sort", c === run.diff ? "diff" : String(run.diff >= 0 && c > run.diff ? c - 1 : c));
      if (sortState.descending) q.set("desc", "1");
    }
    let data;
    try {
      const res = await fetch("/api/runs/" + run.id + "/rows?" + q, { credentials: "same-origin", cache: "no-store" });
      data = await readJson(res);
      if (!res.ok) throw new Error(data.error);
    } catch (e) {
      showMessage(t("The rows cannot be read: {}", e.message));
      return;
    }
    if (current !== run || asked !== rowsAsked) return;  // another run or page asked meanwhile
    run.offset = data.offset;
    run.total = data.total;
    run.rows = data.rows.map((r) => {
      const out = r.slice();
      if (run.diff >= 0 && out.length > run.after)
        out.splice(run.diff, 0, pointsText(number(r[run.before]), number(r[run.after])));
      return out;
    });
    drawHead();
    drawRows();
    const last = Math.min(run.total, run.offset + run.rows.length);
    const pages = Math.max(1, Math.ceil(run.total / PAGE_ROWS));
    $("pager-text").textContent = t("Rows {} to {} of {}", count(run.total ? run.offset + 1 : 0), count(last), count(run.total));
    $("page-of").textContent = t("of {}", count(pages));
    $("page-number").max = String(pages);
    $("page-number").value = String(Math.floor(run.offset / PAGE_ROWS) + 1);
    $("page-first").disabled = $("page-prev").disabled = run.offset === 0;
    $("page-next").disabled = $("page-last").disabled = last >= run.total;
  }

  // The page of that number (from 1), kept within the pages there are.
  function goToPage(n) {
    const pages = Math.max(1, Math.ceil(current.total / PAGE_ROWS));
    const page = Math.min(pages, Math.max(1, Math.floor(Number(n)) || 1));
    loadRows((page - 1) * PAGE_ROWS);
  }

  // The head is built once for a run's columns; a sort only moves its mark.
  function drawHead() {
    const row = $("head-row");
    if (row.dataset.run !== current.id) {
      row.dataset.run = current.id;
      row.textContent = "";
      current.columns.forEach((column, i) => {
        const th = document.createElement("th");
        th.scope = "col";
        const stick = stickyClass(i);
        if (stick) th.className = stick;
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = column.title;
        if (column.meaning) b.title = column.meaning;
        b.addEventListener("click", () => sortBy(i));
        th.appendChild(b);
        row.appendChild(th);
      });
      const th = document.createElement("th");
      // TRANSLATORS: the title of the table's last column, in capitals like the export's titles.
      th.textContent = t("EXPLANATION");
      row.appendChild(th);
    }
    Array.from(row.children).forEach((th, i) => {
      const sort = sortState.column === i ? (sortState.descending ? "descending" : "ascending") : null;
      if (th.getAttribute("aria-sort") !== sort) {
        if (sort) th.setAttribute("aria-sort", sort);
        else th.removeAttribute("aria-sort");
      }
    });
  }

  // The employee's code and name stay in view when the table scrolls sideways.
  function stickyClass(i) {
    const columns = current.columns;
    if (i === 0 && columns[0] && columns[0].kind === "code") return "stick-code";
    if (i === 1 && columns[0] && columns[0].kind === "code" && columns[1] && columns[1].kind === "text")
      return "stick-name";
    return "";
  }

  // The rows of the page shown. The rows' elements are kept from one page to
  // the next and only texts and classes that differ are changed, so a sort
  // or a page lays out no more than what it changed.
  function drawRows() {
    const body = $("body-rows");
    const width = current.columns.length;
    if (body.dataset.run !== current.id) {
      body.dataset.run = current.id;
      body.textContent = "";
    }
    current.rows.forEach((cells, r) => {
      let tr = body.children[r];
      if (!tr) tr = body.appendChild(newRow(width));
      const code = current.employeeShown >= 0 ? cells[current.employeeShown] : "";
      if (tr.dataset.employee !== code) tr.dataset.employee = code;
      for (let i = 0; i < width; i++) {
        const td = tr.children[i];
        const value = cells[i] === undefined ? "" : cells[i];
        const column = current.columns[i];
        const text = i === current.diff ? value : fieldText(value, column && column.kind);
        if (td.firstChild.data !== text) td.firstChild.data = text;
        let cls = stickyClass(i);
        if (column && !WORD_KINDS.has(column.kind)) cls += " num";
        if (i === current.diff) cls += " diff" + (value[0] === "+" ? " up" : value[0] === "-" ? " down" : "");
        if (i === current.after) {
          const before = number(cells[current.beforeShown]), after = number(value);
          cls += " pct" + (after > before ? " up" : after < before ? " down" : "");
        }
        cls = cls.trim();
        if (td.className !== cls) td.className = cls;
      }
      const button = tr.lastChild.firstChild;
      const disabled = !current.finished || code === "";
      if (button.disabled !== disabled) button.disabled = disabled;
    });
    while (body.children.length > current.rows.length) body.lastChild.remove();
  }

  // A row of `width` cells, each holding one text, and the explanation's button
  // (its click is taken by the table's body for every row).
  function newRow(width) {
    const tr = document.createElement("tr");
    for (let i = 0; i < width; i++) {
      const td = document.createElement("td");
      td.appendChild(document.createTextNode(""));
      tr.appendChild(td);
    }
    const td = document.createElement("td");
    const b = document.createElement("button");
    b.type = "button";
    b.className = "explain";
    b.textContent = t("explain");
    td.appendChild(b);
    tr.appendChild(td);
    return tr;
  }

  function number(text) {
    const n = parseFloat(String(text).replace(/,/g, ""));
    return Number.isFinite(n) ? n : 0;
  }

  // Sorted by the server; the first page of the new order is shown.
  function sortBy(column) {
    if (sortState.column === column) sortState.descending = !sortState.descending;
    else sortState = { column, descending: false };
    loadRows(0);
  }

  async function explain(employee) {
    const section = $("explanation");
    $("explanation-title").textContent = t("Explanation for employee {}", employee);
    $("explanation-text").textContent = t("Working…");
    section.hidden = false;
    try {
      const body = new URLSearchParams({ employee });
      const res = await fetch("/api/runs/" + current.id + "/explain",
                              { method: "POST", body, credentials: "same-origin" });
      const data = await readJson(res);
      $("explanation-text").textContent = res.ok ? data.explanation : (data.error || "HTTP " + res.status);
      $("explanation-pdf-item").hidden = !(res.ok && current.stored);
      $("explanation-pdf").href =
          "/api/runs/" + current.id + "/support?employee=" + encodeURIComponent(employee);
    } catch (e) {
      $("explanation-text").textContent = t("The server cannot be reached: {}", e.message);
    }
    section.scrollIntoView({ block: "start" });
  }

  // The period proposed: the last twelve months that hold payroll rows (the
  // server reads the latest payroll date), so that a company whose payroll
  // ends earlier is not recalculated over months it has no rows for.
  async function defaultPeriod() {
    try {
      const res = await fetch("/api/period", { credentials: "same-origin", cache: "no-store" });
      const data = await readJson(res);
      if (!res.ok) throw new Error(data.error);
      if (!$("from").value) $("from").value = data.from;
      if (!$("to").value) $("to").value = data.to;
      $("period-hint").textContent = data.latest
        ? t("Proposed: the twelve months up to the latest payroll date, {}.", localDate(data.latest))
        : t("No payroll rows yet (table ACU is empty).");
    } catch (e) {
      showMessage(t("The payroll dates cannot be read: {}", e.message));
    }
  }

  // What the run changed (or would change): the summary's lines, whether it
  // was stored, and for a stored simulation the employees whose results
  // differ from it.
  function showChanges(data) {
    const list = $("change-summary");
    list.textContent = "";
    for (const line of data.summaryLines || []) {
      const li = document.createElement("li");
      li.textContent = line.trim();
      list.appendChild(li);
    }
    list.hidden = list.children.length === 0;
    const sim = !!data.simulation;
    $("simulation-note").hidden = !sim;
    simulation = sim && data.calculated > 0
      ? { id: data.id, request: data.request, force: lastForced, summary: data.summary,
          historyId: data.historyId }
      : null;
    // With roles, a preparer submits the simulation; whoever may store it stores it.
    $("store").hidden = !me.may.store;
    $("submit").hidden = !(me.roles && me.may.submit && data.historyId);
    $("submit").disabled = false;
    $("store-actions").hidden = !simulation || ($("store").hidden && $("submit").hidden);
    const stored = $("stored-note");
    stored.hidden = sim;
    stored.className = "message stored";
    if (!sim) {
      const differ = data.differ || [];
      if (data.approves > 0)
        stored.textContent = t("Approved and stored: the percentages of simulation {} are in the database.",
                               data.approves);
      else if (!data.differ)
        stored.textContent = t("Stored: the percentages of this run are in the database.");
      else if (differ.length === 0)
        stored.textContent = t("Stored: the results are the same as the simulation's.");
      else {
        stored.className = "message stored differ";
        stored.textContent = tn("Stored, but {} employee's results differ from the simulation (the data changed in between): {}",
                                "Stored, but {} employees' results differ from the simulation (the data changed in between): {}",
                                differ.length, count(differ.length), differ.join(", "));
      }
    }
    drawCharts(data.pairs || [], current);
  }

  // Above this many employees the comparison is drawn from a grid of counts:
  // one mark per cell that holds employees, darker the more it holds. Tens of
  // thousands of points would be one blob, and drawing them freezes the page.
  const GRID_ABOVE = 3000;
  const GRID_CELLS = 100;  // cells along each axis

  // Two charts of the calculated employees: how the new percentages are
  // spread (one bar per point), and each one's previous against new.
  // `pairs` are [previous, new] in hundredths of a point.
  // Each chart is drawn in a task of its own; none once another run is shown.
  async function drawCharts(pairs, run) {
    while (charts.length) charts.pop().destroy();
    const box = $("charts");
    box.hidden = pairs.length === 0 || typeof Chart === "undefined";
    if (box.hidden) return;
    await nextTask();
    if (current !== run) return;
    let highest = 0;
    for (const [x, y] of pairs) highest = Math.max(highest, x, y);
    const top = Math.max(1, Math.ceil(highest / 100 + 0.0001));
    const side = 2 * Math.ceil(top / 2);  // both axes of the comparison end on a tick
    const counts = new Array(top).fill(0);
    for (const p of pairs) counts[Math.min(top - 1, Math.floor(p[1] / 100))]++;
    const labels = counts.map((_, i) => i + "–" + (i + 1));
    const common = { animation: false, responsive: true, maintainAspectRatio: false, locale: LOCALE };
    charts.push(new Chart($("chart-distribution"), {
      type: "bar",
      data: { labels, datasets: [{ label: t("Employees"), data: counts, backgroundColor: "#2f6db5" }] },
      options: { ...common, plugins: { legend: { display: false } },
                 scales: { x: { title: { display: true, text: t("New percentage (%)") } },
                           y: { beginAtZero: true, ticks: { precision: 0 },
                                title: { display: true, text: t("Employees") } } } },
    }));
    await nextTask();
    if (current !== run) return;
    const grid = pairs.length > GRID_ABOVE;
    const points = grid ? gridCells(pairs, side) : pairs.map(([x, y]) => ({ x: x / 100, y: y / 100, n: 1 }));
    // Cells in SHADES datasets from light (one employee) to full (the fullest
    // cell): one colour each draws much faster than one colour a point.
    const SHADES = 5;
    const most = points.reduce((m, p) => Math.max(m, p.n), 1);
    const level = (n) => Math.min(SHADES - 1, Math.floor(SHADES * Math.log(n) / Math.log(most + 1)));
    const employees = [];
    if (grid) {
      const byLevel = Array.from({ length: SHADES }, () => []);
      for (const p of points) byLevel[level(p.n)].push(p);
      byLevel.forEach((data, i) => employees.push({
        label: i === 0 ? t("Employees (darker: more in the cell)") : "", data, parsing: false, normalized: true,
        pointStyle: "rect", pointRadius: 3, pointHoverRadius: 4, borderWidth: 0,
        backgroundColor: "rgba(47, 109, 181, " + (0.3 + 0.7 * i / (SHADES - 1)).toFixed(2) + ")" }));
    } else {
      employees.push({ label: t("Employees"), data: points, backgroundColor: "#2f6db5" });
    }
    const options = { ...common,
                      scales: { x: { min: 0, max: side, title: { display: true, text: t("Previous percentage (%)") } },
                                y: { min: 0, max: side, title: { display: true, text: t("New percentage (%)") } } } };
    if (grid)
      options.plugins = {
        legend: { labels: { filter: (item) => item.text !== "" } },
        tooltip: { callbacks: { label: (item) => tn("{} employee", "{} employees", item.raw.n, count(item.raw.n)) } } };
    charts.push(new Chart($("chart-compare"), {
      type: "scatter",
      data: { datasets: [
        ...employees,
        { label: t("No change"), data: [{ x: 0, y: 0 }, { x: side, y: side }], type: "line",
          borderColor: "#999", borderDash: [4, 4], pointRadius: 0, fill: false },
      ] },
      options,
    }));
  }

  // The pairs counted in a grid of GRID_CELLS by GRID_CELLS cells over 0..side
  // points: one point at the centre of each cell that holds any, with its count.
  function gridCells(pairs, side) {
    const cell = side * 100 / GRID_CELLS;  // in hundredths
    const held = new Map();
    for (const [x, y] of pairs) {
      const key = Math.min(GRID_CELLS - 1, Math.floor(x / cell)) * GRID_CELLS +
                  Math.min(GRID_CELLS - 1, Math.floor(y / cell));
      held.set(key, (held.get(key) || 0) + 1);
    }
    const out = [];
    for (const [key, n] of held) {
      const i = Math.floor(key / GRID_CELLS), j = key % GRID_CELLS;
      out.push({ x: (i + 0.5) * cell / 100, y: (j + 0.5) * cell / 100, n });
    }
    return out;
  }

  // The runs of the history, newest first, with their summaries, the files
  // this server still holds, and an undo for stored runs not undone yet.
  async function loadHistory() {
    let data;
    try {
      const res = await fetch("/api/history", { credentials: "same-origin", cache: "no-store" });
      data = await readJson(res);
      if (!res.ok) throw new Error(data.error);
    } catch (e) {
      $("history-message").textContent = t("The history cannot be read: {}", e.message);
      $("history-message").hidden = false;
      return;
    }
    const body = $("history-rows");
    body.textContent = "";
    for (const r of data.runs) {
      const tr = document.createElement("tr");
      tr.dataset.run = r.id;
      tr.dataset.kind = r.kind;
      const cell = (text, cls) => {
        const td = document.createElement("td");
        td.textContent = text;
        if (cls) td.className = cls;
        tr.appendChild(td);
        return td;
      };
      cell(r.id, "num");
      cell(r.kind === "undo" ? t("{} of run {}", r.kindText, r.undoes) : r.kindText);
      cell(r.user);
      cell(r.from || r.to ? (localDate(r.from) || "–") + " – " + (localDate(r.to) || "–") : "");
      cell(r.startedText || r.started);
      let outcomeText = r.undoneBy > 0 ? t("{} (undone by run {})", r.outcomeText, r.undoneBy) : r.outcomeText;
      if (r.stateText && r.state !== "stored" && r.state !== "undone" && r.state !== "failed")
        outcomeText += " – " + r.stateText;
      const outcome = cell(outcomeText);
      tr.dataset.state = r.state || "";
      if (r.message) outcome.title = r.message;
      const summary = cell("", "run-summary");
      for (const line of r.summaryLines) {
        const div = document.createElement("div");
        div.textContent = line.trim();
        summary.appendChild(div);
      }
      const files = cell("");
      for (const [kind, label, ext] of [["export", t("export"), ".txt"], ["workbook", t("workbook"), ".xlsx"],
                                        ["report", t("report"), ".pdf"]]) {
        if (!r.files[kind]) continue;
        const a = document.createElement("a");
        a.href = r.files[kind];
        a.textContent = label;
        a.setAttribute("download", "SRFS4-run-" + r.id + ext);
        files.appendChild(a);
        files.appendChild(document.createTextNode(" "));
      }
      const act = cell("");
      const button = (cls, text, onClick) => {
        const b = document.createElement("button");
        b.type = "button";
        b.className = cls + " small";
        b.textContent = text;
        b.addEventListener("click", onClick);
        act.appendChild(b);
      };
      if (r.webRun && r.kind === "simulation") button("review", t("See it"), () => follow(r.webRun));
      if (r.maySubmit) button("submit", t("Submit for approval"),
                              () => historyAction(r.id, "submit", new URLSearchParams()));
      if (r.mayDecide) {
        button("differences", t("Differences since the simulation"), () => showDifferences(r.id));
        button("approve", t("Approve"), () => approveRun(r));
        button("reject", t("Reject"), () => rejectRun(r.id));
      }
      if (r.mayUndo) button("undo", t("Undo"), () => undoRun(r.id));
      body.appendChild(tr);
    }
    $("history-empty").hidden = data.runs.length > 0;
  }

  // A submitted simulation approved: its run made for real, in the queue; it
  // stores exactly the simulated percentages or nothing.
  function approveRun(r) {
    const s = r.summary || {};
    const comment = window.prompt(tn(
      "Approve run {}: {} percentage is stored for real. Comment (optional):",
      "Approve run {}: {} percentages are stored for real. Comment (optional):",
      s.updated || 0, r.id, count(s.updated || 0)), "");
    if (comment === null) return;
    $("history-message").hidden = true;
    return postRun(new URLSearchParams({ comment }), false, "/api/history/" + r.id + "/approve");
  }

  // What approving would find, said in the history's box: the employees
  // whose result differs today from the simulation, with both percentages.
  async function showDifferences(id) {
    const box = $("history-message");
    box.textContent = t("Comparing run {} with today's data…", id);
    box.className = "message";
    box.hidden = false;
    try {
      const res = await fetch("/api/history/" + id + "/differences",
                              { method: "POST", credentials: "same-origin" });
      const data = await readJson(res);
      if (!res.ok) throw new Error(data.error || "HTTP " + res.status);
      box.textContent = "";
      const head = document.createElement("div");
      head.textContent = data.message;
      box.appendChild(head);
      if (data.differences.length) {
        const list = document.createElement("ul");
        list.id = "differences-list";
        for (const d of data.differences) {
          const li = document.createElement("li");
          li.textContent = d.text;
          list.appendChild(li);
        }
        box.appendChild(list);
      }
      if (data.more > 0) {
        const more = document.createElement("div");
        more.textContent = t("and {} more", count(data.more));
        box.appendChild(more);
      }
      box.className = data.count > 0 ? "message" : "message done";
    } catch (e) {
      box.textContent = e.message;
      box.className = "message";
    }
  }

  function rejectRun(id) {
    const comment = window.prompt(t("Reject run {}: nothing is stored. Why?", id), "");
    if (comment === null) return;
    return historyAction(id, "reject", new URLSearchParams({ comment }));
  }

  // submit or reject: one row of the history, said in the history's box.
  async function historyAction(id, action, body) {
    const box = $("history-message");
    try {
      const res = await fetch("/api/history/" + id + "/" + action,
                              { method: "POST", body, credentials: "same-origin" });
      const data = await readJson(res);
      box.textContent = res.ok ? data.message : (data.error || "HTTP " + res.status);
      box.className = res.ok ? "message done" : "message";
    } catch (e) {
      box.textContent = t("The server cannot be reached: {}", e.message);
      box.className = "message";
    }
    box.hidden = false;
    loadHistory();
  }

  async function loadMe() {
    try {
      const res = await fetch("/api/me", { credentials: "same-origin", cache: "no-store" });
      if (res.ok) me = await res.json();
    } catch (e) { /* the defaults: the page as it always was */ }
    $("who").textContent = me.roles ? t("{} ({})", me.person, roleText(me.role)) : "";
    $("who").hidden = !me.roles;
    $("start").disabled = !me.may.simulate;
  }

  function roleText(role) {
    return role === "preparer" ? t("preparer") : role === "approver" ? t("approver")
      : role === "admin" ? t("admin") : t("every right");
  }

  async function undoRun(id) {
    if (!window.confirm(t("Undo run {}? Every employee whose percentage is still the one this run stored gets back the one before it.", id)))
      return;
    const box = $("history-message");
    try {
      const res = await fetch("/api/history/" + id + "/undo", { method: "POST", credentials: "same-origin" });
      const data = await readJson(res);
      box.textContent = res.ok ? data.lines.map((l) => l.trim()).join("\n") : (data.error || "HTTP " + res.status);
      box.className = res.ok ? "message done" : "message";
    } catch (e) {
      box.textContent = t("The server cannot be reached: {}", e.message);
      box.className = "message";
    }
    box.hidden = false;
    loadHistory();
  }

  document.addEventListener("DOMContentLoaded", () => {
    // The switch shows which language the page speaks.
    const chosen = $("lang-" + document.documentElement.lang);
    if (chosen) chosen.setAttribute("aria-current", "true");
    $("run-form").addEventListener("submit", startRun);
    $("force").addEventListener("click", () =>
      startRun({ preventDefault() {}, force: true }));
    $("store").addEventListener("click", storeSimulation);
    $("submit").addEventListener("click", submitSimulation);
    $("history-refresh").addEventListener("click", loadHistory);
    $("page-prev").addEventListener("click", () => loadRows(current.offset - PAGE_ROWS));
    $("page-next").addEventListener("click", () => loadRows(current.offset + PAGE_ROWS));
    $("page-first").addEventListener("click", () => loadRows(0));
    $("page-last").addEventListener("click", () => goToPage(Infinity));
    $("page-jump").addEventListener("submit", (event) => {
      event.preventDefault();
      goToPage($("page-number").value);
    });
    $("body-rows").addEventListener("click", (event) => {
      const button = event.target.closest("button.explain");
      if (button && !button.disabled) explain(button.closest("tr").dataset.employee);
    });
    defaultPeriod();
    loadConcepts();
    loadMe().then(loadHistory);
  });
})();

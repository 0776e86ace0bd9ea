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
  // Counts grouped in thousands as the report writes them ("19,720").
  const count = (n) => Number(n).toLocaleString("en-US");
  // "2026-05-31" -> "31.05.2026", the report's dates.
  function reportDate(iso) {
    const m = /^(\d{4})-(\d\d)-(\d\d)$/.exec(iso || "");
    return m ? m[3] + "." + m[2] + "." + m[1] : "";
  }
  const POLL_MS = 400;
  let current = null;     // { id, titles, rows }
  let sortState = { column: -1, descending: false };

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

  async function startRun(event) {
    event.preventDefault();
    showMessage("");
    $("result").hidden = true;
    $("explanation").hidden = true;
    showCheck([]);
    const body = new URLSearchParams();
    for (const name of ["concept", "from", "to", "year", "employees"])
      body.set(name, $(name).value.trim());
    if (event.force) body.set("force", "1");
    $("start").disabled = true;
    try {
      const res = await fetch("/api/runs", { method: "POST", body, credentials: "same-origin" });
      const data = await readJson(res);
      if (!res.ok) {
        showMessage(data.error || t("The run was refused (HTTP {}).", res.status));
        $("start").disabled = false;
        return;
      }
      $("progress").hidden = false;
      setProgress(0, 0, t("Starting…"));
      follow(data.id);
    } catch (e) {
      showMessage(t("The server cannot be reached: {}", e.message));
      $("start").disabled = false;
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

  function setProgress(done, total, text) {
    const share = total > 0 ? Math.min(1, done / total) : 0;
    $("bar-fill").style.width = (share * 100).toFixed(1) + "%";
    $("progress-text").textContent = text;
  }

  async function follow(id) {
    let data;
    try {
      const res = await fetch("/api/runs/" + id, { credentials: "same-origin", cache: "no-store" });
      data = await readJson(res);
      if (!res.ok) throw new Error(data.error);
    } catch (e) {
      showMessage(t("The run cannot be followed: {}", e.message));
      $("start").disabled = false;
      return;
    }
    const done = data.total > 0 ? t("{} of {}", count(data.processed), count(data.total))
      : count(data.processed);
    if (data.state === "queued" || data.state === "running") {
      // Runs over the database are made one at a time; a queued one waits its turn.
      // The progress text after the dash is the procedure's own.
      const text = data.state === "queued"
        ? tn("Waiting for {} run to end first…", "Waiting for {} runs to end first…", data.waiting,
             count(data.waiting))
        : done + " – " + (data.current ? data.current.trim() : t("starting"));
      setProgress(data.processed, data.total, text);
      setTimeout(() => follow(id), POLL_MS);
      return;
    }
    $("start").disabled = false;
    showCheck(data.check || []);
    if (data.state === "failed") {
      setProgress(0, 0, t("The run could not be made."));
      showMessage(data.failure || t("The run could not be made."));
      // A run stopped by errors of the set-up may be made all the same.
      $("force").hidden = !(data.check || []).some((f) => f.severity === "error");
      return;
    }
    if (data.periodError)
      setProgress(1, 1, t("Stopped: the procedure did not go on (its message is below)."));
    else
      setProgress(1, 1, t("Done: {} employees read, {} calculated.", done, count(data.calculated)));
    showResult(data);
  }

  function showResult(data) {
    current = { id: data.id, titles: data.titles || [], rows: data.rows || [] };
    sortState = { column: -1, descending: false };
    const proc = $("procedure-message");
    proc.textContent = (data.messages || []).map((m) => m.trim()).join("\n");
    proc.hidden = proc.textContent === "";
    const what = data.calculated === 0 ? t("No employee calculated")
      : tn("{} employee calculated", "{} employees calculated", data.calculated, count(data.calculated));
    $("summary").textContent = t("{} (concept {}, {} to {}).", what, data.request.concept,
      reportDate(data.request.from) || t("no date"), reportDate(data.request.to) || t("no date"));
    document.querySelector(".table-wrap").hidden = current.rows.length === 0;
    $("export-link").href = data.export;
    $("export-link").setAttribute("download", "SRFS4-" + data.id + ".txt");
    $("report-item").hidden = !data.report;
    if (data.report) {
      $("report-link").href = data.report;
      $("report-link").setAttribute("download", "SRFS4-" + data.id + ".pdf");
    }
    $("workbook-item").hidden = !data.workbook;
    if (data.workbook) {
      $("workbook-link").href = data.workbook;
      $("workbook-link").setAttribute("download", "SRFS4-" + data.id + ".xlsx");
    }
    $("log-link").href = "/api/runs/" + data.id + "/log";
    drawHead();
    drawRows();
    $("result").hidden = false;
  }

  // Columns: the export's own, in its order (PORC ANTERIOR and PORC ACTUAL
  // side by side), and one for the explanation.
  const TEXT_COLUMNS = new Set([0, 1, 2, 3]);
  const PCT_NEW = 5, PCT_OLD = 4, DATE_COLUMN = 23;

  function drawHead() {
    const row = $("head-row");
    row.textContent = "";
    current.titles.forEach((title, i) => {
      const th = document.createElement("th");
      th.scope = "col";
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = title;
      b.addEventListener("click", () => sortBy(i));
      th.appendChild(b);
      if (sortState.column === i) th.setAttribute("aria-sort", sortState.descending ? "descending" : "ascending");
      row.appendChild(th);
    });
    const th = document.createElement("th");
    // TRANSLATORS: the title of the table's last column, in capitals like the export's titles.
    th.textContent = t("EXPLANATION");
    row.appendChild(th);
  }

  function drawRows() {
    const body = $("body-rows");
    body.textContent = "";
    for (const cells of current.rows) {
      const tr = document.createElement("tr");
      tr.dataset.employee = cells[0];
      cells.forEach((value, i) => {
        const td = document.createElement("td");
        td.textContent = value;
        if (!TEXT_COLUMNS.has(i) && i !== DATE_COLUMN) td.className = "num";
        if (i === PCT_NEW) {
          const before = number(cells[PCT_OLD]), after = number(value);
          td.className += " pct" + (after > before ? " up" : after < before ? " down" : "");
        }
        tr.appendChild(td);
      });
      const td = document.createElement("td");
      const b = document.createElement("button");
      b.type = "button";
      b.className = "explain";
      b.textContent = t("explain");
      b.addEventListener("click", () => explain(cells[0]));
      td.appendChild(b);
      tr.appendChild(td);
      body.appendChild(tr);
    }
  }

  function number(text) {
    const n = parseFloat(String(text).replace(/,/g, ""));
    return Number.isFinite(n) ? n : 0;
  }

  // "dd.mm.yyyy" -> yyyymmdd, for sorting the dates.
  function dateKey(text) {
    const m = /^(\d\d)\.(\d\d)\.(\d{4})$/.exec(text);
    return m ? Number(m[3] + m[2] + m[1]) : 0;
  }

  function sortBy(column) {
    if (sortState.column === column) sortState.descending = !sortState.descending;
    else sortState = { column, descending: false };
    const key = TEXT_COLUMNS.has(column) ? (r) => r[column] || ""
      : column === DATE_COLUMN ? (r) => dateKey(r[column]) : (r) => number(r[column]);
    const sign = sortState.descending ? -1 : 1;
    current.rows.sort((a, b) => {
      const x = key(a), y = key(b);
      return (x < y ? -1 : x > y ? 1 : 0) * sign;
    });
    drawHead();
    drawRows();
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
    } catch (e) {
      $("explanation-text").textContent = t("The server cannot be reached: {}", e.message);
    }
    section.scrollIntoView({ block: "start" });
  }

  // The usual window of a recalculation: the twelve months before the
  // current month (a run in June 2026 reads June 2025 to May 2026).
  function defaultPeriod() {
    const now = new Date();
    const iso = (d) => d.getFullYear() + "-" + String(d.getMonth() + 1).padStart(2, "0") + "-" +
      String(d.getDate()).padStart(2, "0");
    const first = new Date(now.getFullYear() - 1, now.getMonth(), 1);
    const last = new Date(now.getFullYear(), now.getMonth(), 0);
    if (!$("from").value) $("from").value = iso(first);
    if (!$("to").value) $("to").value = iso(last);
  }

  document.addEventListener("DOMContentLoaded", () => {
    // The switch shows which language the page speaks.
    const chosen = $("lang-" + document.documentElement.lang);
    if (chosen) chosen.setAttribute("aria-current", "true");
    $("run-form").addEventListener("submit", startRun);
    $("force").addEventListener("click", () =>
      startRun({ preventDefault() {}, force: true }));
    defaultPeriod();
    loadConcepts();
  });
})();

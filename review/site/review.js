// The review page: one probe at a time with its candidates (or one duplicate pair at a time);
// the person decides, and the decisions stay in this browser's local storage (per batch) until
// they are exported as decisions.csv, which a second reviewer may load back. Plain DOM, no
// library; text from the batch or from a loaded file is only ever set as text, never parsed as
// markup.
"use strict";

(function () {
  const batch = window.TREL_REVIEW;
  if (!batch || !Array.isArray(batch.probes) || batch.probes.length === 0) {
    document.getElementById("no-batch").hidden = false;
    document.querySelector("main").hidden = true;
    return;
  }
  const probes = batch.probes;
  const duplicates = batch.kind === "duplicates";
  const storageKey = "trel-review:" + batch.id;
  const reviewerKey = "trel-review:reviewer";
  // The three decisions, by key 1, 2 and 3, and how the page says them.
  const choices = duplicates
    ? [
        ["same", "same individual"],
        ["different", "different individuals"],
        ["unsure", "unsure"],
      ]
    : [
        ["match", "match"],
        ["new", "new individual"],
        ["unsure", "unsure"],
      ];
  const labels = new Map(choices);
  const noun = duplicates ? "Pair" : "Probe";

  // A probe's key: its name, or for a pair both encounters (one encounter may be in many pairs).
  function keyOf(p) {
    return duplicates ? JSON.stringify([p.probe, p.candidates[0].encounter]) : p.probe;
  }
  const byKey = new Map(probes.map((p, i) => [keyOf(p), i]));

  // Decisions by probe key: {decision, individual, encounter, name, reviewer}, in a Map. A probe
  // may be named "__proto__", "constructor" or "toString": as keys of a plain object such names
  // would read as decided on a fresh page, and a decision on "__proto__" would be lost. Kept in
  // storage as a list of [key, decision] pairs. Storage may be refused (a private window, a full
  // disk): the page still works for this visit.
  function text(x) {
    return typeof x === "string" ? x : "";
  }
  function cleanDecision(d) {
    if (!d || typeof d !== "object" || !labels.has(d.decision)) return null;
    return {
      decision: d.decision,
      individual: text(d.individual),
      encounter: text(d.encounter),
      name: text(d.name),
      reviewer: text(d.reviewer),
    };
  }
  function loadState() {
    const decisions = new Map();
    try {
      const saved = JSON.parse(localStorage.getItem(storageKey) || "{}");
      // An earlier page kept them as an object: its own keys are read over, so that a review
      // begun before is not lost.
      const pairs = Array.isArray(saved.decisions)
        ? saved.decisions
        : Object.keys(Object(saved.decisions)).map((k) => [k, saved.decisions[k]]);
      pairs.forEach((pair) => {
        const d = Array.isArray(pair) ? cleanDecision(pair[1]) : null;
        if (d && typeof pair[0] === "string" && byKey.has(pair[0])) decisions.set(pair[0], d);
      });
      return { decisions: decisions, at: saved.at || 0 };
    } catch (e) {
      return { decisions: decisions, at: 0 };
    }
  }
  const state = loadState();
  function saveState() {
    try {
      localStorage.setItem(
        storageKey,
        JSON.stringify({ decisions: Array.from(state.decisions), at: state.at }),
      );
    } catch (e) {
      document.getElementById("progress").textContent = "decisions cannot be kept in this browser";
    }
  }
  function decisionOf(p) {
    return state.decisions.get(keyOf(p));
  }

  const reviewerField = document.getElementById("reviewer");
  try {
    reviewerField.value = localStorage.getItem(reviewerKey) || "";
  } catch (e) {
    reviewerField.value = "";
  }
  reviewerField.addEventListener("input", () => {
    try {
      localStorage.setItem(reviewerKey, reviewerField.value.trim());
    } catch (e) {
      // Kept for this visit only.
    }
  });

  let probeIndex = Math.min(Math.max(0, state.at | 0), probes.length - 1);
  let candidateIndex = 0;
  let aligned = false;
  let plain = false;
  const zooms = [1, 1.5, 2, 3, 4, 6];
  let zoomIndex = 0;

  function element(tag, className, content) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (content !== undefined) e.textContent = content;
    return e;
  }

  function fixed(x, digits) {
    return typeof x === "number" ? x.toFixed(digits) : "";
  }

  function marginOf(p) {
    const best = p.candidates[0];
    return best && typeof best.margin === "number" ? best.margin : null;
  }

  function pairedText(p, c) {
    return typeof c.pairedElements === "number" && typeof p.elements === "number"
      ? c.pairedElements + " of " + p.elements + " elements paired"
      : c.pairs + " pairs";
  }

  function candidateFacts(p, c) {
    const parts = ["score " + c.scoreText, pairedText(p, c)];
    if (typeof c.margin === "number") parts.push("margin " + fixed(c.margin, 1));
    if (typeof c.reverseScoreText === "string") {
      parts.push("reversed: score " + c.reverseScoreText + ", " + c.reversePairs + " pairs");
    }
    return parts.join(" \u00b7 ");
  }

  function suggestionText(p) {
    if (p.suggested === "new") return "Suggested: new individual";
    if (p.suggested === "match" && p.candidates[0]) {
      return "Suggested: match " + p.candidates[0].individual;
    }
    return "";
  }

  function pairTitle(p) {
    const b = p.candidates[0];
    return p.probe + " (" + p.individual + ") and " + b.encounter + " (" + b.individual + ")";
  }

  // The probes in the order and under the filter chosen, as batch positions.
  function visibleProbes() {
    const order = document.getElementById("order").value;
    const filter = document.getElementById("filter").value;
    const shown = [];
    probes.forEach((p, i) => {
      const d = decisionOf(p);
      if (filter === "undecided" && d) return;
      if (filter === "unsure" && !(d && d.decision === "unsure")) return;
      if (filter === "suggested-new" && p.suggested !== "new") return;
      shown.push(i);
    });
    if (order !== "batch") {
      const sign = order === "margin" ? 1 : -1;
      // Probes without a margin (a single candidate) last either way; ties in batch order.
      shown.sort((a, b) => {
        const ma = marginOf(probes[a]);
        const mb = marginOf(probes[b]);
        if (ma === null || mb === null) return (ma === null) - (mb === null) || a - b;
        return sign * (ma - mb) || a - b;
      });
    }
    return shown;
  }

  function showProbeStrip() {
    const list = document.getElementById("probes");
    list.replaceChildren();
    visibleProbes().forEach((i) => {
      const p = probes[i];
      const d = decisionOf(p);
      const item = element("li");
      const chip = element(
        "button",
        "chip" +
          (p.suggested ? " suggested-" + p.suggested : "") +
          (d ? " decided-" + d.decision : ""),
      );
      chip.type = "button";
      chip.dataset.index = i;
      chip.appendChild(element("span", "number", String(i + 1)));
      const shownName = duplicates ? pairTitle(p) : p.probe;
      // The file's own name: the folders, the same for every probe, would hide it.
      chip.appendChild(element("span", "chip-name", shownName.split("/").pop()));
      chip.title = shownName;
      chip.appendChild(
        element(
          "span",
          "state",
          d ? labels.get(d.decision) : p.suggested ? "suggests " + labels.get(p.suggested) : "open",
        ),
      );
      if (i === probeIndex) {
        chip.classList.add("current");
        chip.setAttribute("aria-current", "true");
      }
      chip.addEventListener("click", () => showProbe(i));
      item.appendChild(chip);
      list.appendChild(item);
    });
    const current = list.querySelector(".current");
    if (current) current.scrollIntoView({ block: "nearest" });
    const decided = probes.filter((p) => decisionOf(p)).length;
    document.getElementById("progress").textContent = decided + " of " + probes.length + " decided";
  }

  function metadataList(list, metadata) {
    list.replaceChildren();
    (Array.isArray(metadata) ? metadata : []).forEach((entry) => {
      list.appendChild(element("dt", "", text(entry[0])));
      list.appendChild(element("dd", "", text(entry[1])));
    });
    list.hidden = list.childElementCount === 0;
  }

  function showCandidates(probe) {
    const list = document.getElementById("candidate-list");
    list.replaceChildren();
    if (probe.problem) list.appendChild(element("p", "problem", probe.problem));
    if (probe.candidates.length === 0) list.appendChild(element("p", "problem", "no candidates"));
    probe.candidates.forEach((c, i) => {
      // The card is a box to click on; its button is what a keyboard reaches.
      const card = element("div", "candidate" + (i === candidateIndex ? " selected" : ""));
      card.dataset.rank = c.rank;
      card.dataset.individual = c.individual;
      const choose = element("button", "choose");
      choose.type = "button";
      choose.appendChild(element("span", "rank", "#" + c.rank));
      choose.appendChild(element("span", "individual", " " + c.individual));
      card.appendChild(choose);
      card.appendChild(element("span", "encounter", c.encounter));
      card.appendChild(element("span", "facts", candidateFacts(probe, c)));
      const metadata = element("dl", "metadata");
      metadataList(metadata, c.metadata);
      card.appendChild(metadata);
      if (c.picture) {
        const thumb = element("object", "thumbnail");
        thumb.type = "image/svg+xml";
        thumb.data = c.picture;
        thumb.setAttribute("role", "img");
        thumb.setAttribute("aria-label", "probe beside #" + c.rank + " " + c.individual);
        card.appendChild(thumb);
      } else {
        card.appendChild(element("span", "problem", c.problem || "not drawn"));
      }
      card.addEventListener("click", () => showCandidate(i));
      list.appendChild(card);
    });

    const looks = document.getElementById("looks-like");
    const looksList = document.getElementById("looks-like-list");
    looksList.replaceChildren();
    (Array.isArray(probe.looksLike) ? probe.looksLike : []).forEach((other) => {
      const item = element("li");
      const at = byKey.get(other.probe);
      const label = "looks like probe " + other.probe;
      const facts = " (score " + other.scoreText + ", " + other.pairs + " pairs)";
      if (at === undefined) {
        item.appendChild(element("span", "", label + facts));
      } else {
        const link = element("button", "looks-like", label);
        link.type = "button";
        link.addEventListener("click", () => showProbe(at));
        item.appendChild(link);
        item.appendChild(element("span", "", facts));
      }
      looksList.appendChild(item);
    });
    looks.hidden = looksList.childElementCount === 0;
  }

  function showPicture(probe, c) {
    const picture = document.getElementById("picture");
    const plainView = document.getElementById("plain");
    const problem = document.getElementById("picture-problem");
    const src = c && (aligned ? c.aligned : c.picture);
    const size = zooms[zoomIndex] * 100 + "%";
    document.getElementById("zoom").textContent = size;
    if (plain && c) {
      picture.hidden = true;
      problem.hidden = true;
      plainView.hidden = false;
      plainView.style.width = size;
      const sides = [
        ["plain-probe", probe.photo, duplicates ? probe.probe : "probe " + probe.probe],
        ["plain-candidate", c.photo, c.encounter + " (" + c.individual + ")"],
      ];
      plainView.replaceChildren();
      sides.forEach(([id, photo, whose]) => {
        const figure = element("figure");
        if (photo) {
          const img = element("img");
          img.id = id;
          img.src = photo;
          img.alt = "photograph of " + whose;
          figure.appendChild(img);
        }
        figure.appendChild(element("figcaption", "", photo ? whose : whose + ": no photograph"));
        plainView.appendChild(figure);
      });
    } else if (src) {
      plainView.hidden = true;
      // A new element each time: some browsers keep showing the old document otherwise.
      const fresh = picture.cloneNode(false);
      fresh.data = src;
      fresh.style.width = size;
      fresh.style.height = size;
      picture.replaceWith(fresh);
      fresh.hidden = false;
      problem.hidden = true;
    } else {
      plainView.hidden = true;
      picture.hidden = true;
      problem.hidden = false;
      problem.textContent = c ? c.problem || "not drawn" : probe.problem || "no candidates";
    }
    document.getElementById("toggle-aligned").setAttribute("aria-pressed", String(aligned));
    document.getElementById("toggle-overlay").setAttribute("aria-pressed", String(plain));
  }

  function showCandidate(i) {
    const probe = probes[probeIndex];
    candidateIndex = Math.min(Math.max(0, i), Math.max(0, probe.candidates.length - 1));
    document.querySelectorAll(".candidate").forEach((card, k) => {
      card.classList.toggle("selected", k === candidateIndex);
      if (k === candidateIndex) card.scrollIntoView({ block: "nearest" });
    });
    const c = probe.candidates[candidateIndex];
    showPicture(probe, c);
    const facts = document.getElementById("facts");
    facts.replaceChildren();
    if (c) {
      facts.appendChild(element("strong", "", "#" + c.rank + " " + c.individual));
      const how = plain
        ? " \u00b7 photographs only"
        : aligned
          ? " \u00b7 probe aligned on the candidate"
          : " \u00b7 probe | candidate";
      facts.appendChild(
        element("span", "", " " + c.encounter + " \u00b7 " + candidateFacts(probe, c) + how),
      );
    }
    metadataList(document.getElementById("metadata"), c ? c.metadata : []);
    if (!duplicates) {
      document.getElementById("decide-match").lastChild.textContent = c
        ? " Match: " + c.individual
        : " Match";
      document.getElementById("decide-match").disabled = !c;
    }
  }

  function showDecision() {
    const probe = probes[probeIndex];
    const d = decisionOf(probe);
    const shown = document.getElementById("decision");
    let said = "Not decided yet";
    if (d) {
      said =
        "Decided: " +
        labels.get(d.decision) +
        (d.individual && !duplicates ? " " + d.individual : "");
      if (d.name) said += " named " + d.name;
      if (d.reviewer) said += " (by " + d.reviewer + ")";
    }
    shown.textContent = said;
    shown.dataset.decision = d ? d.decision : "";
    document.querySelectorAll("#decide button").forEach((b) => {
      b.classList.toggle("chosen", !!d && b.dataset.decision === d.decision);
    });
    if (!duplicates) {
      document.getElementById("new-name").value = d && d.decision === "new" ? d.name : "";
    }
    const suggestion = document.getElementById("suggestion");
    suggestion.textContent = suggestionText(probe);
    suggestion.className = probe.suggested ? "suggested-" + probe.suggested : "";
  }

  function showProbe(i) {
    probeIndex = Math.min(Math.max(0, i), probes.length - 1);
    state.at = probeIndex;
    saveState();
    const probe = probes[probeIndex];
    // Back on a decided probe, the candidate it was matched with is the one shown.
    const d = decisionOf(probe);
    const chosen = d ? probe.candidates.findIndex((c) => c.encounter === d.encounter) : -1;
    candidateIndex = chosen >= 0 ? chosen : 0;
    document.body.dataset.probeIndex = probeIndex;
    document.getElementById("position").textContent =
      noun + " " + (probeIndex + 1) + " of " + probes.length;
    document.getElementById("probe-name").textContent = duplicates ? pairTitle(probe) : probe.probe;
    showProbeStrip();
    showCandidates(probe);
    showCandidate(candidateIndex);
    showDecision();
  }

  // The probe after (step 1) or before (-1) the current one in the list as shown.
  function step(by) {
    const shown = visibleProbes();
    const at = shown.indexOf(probeIndex);
    if (at < 0) {
      if (shown.length) showProbe(shown[0]);
      return;
    }
    const next = shown[at + by];
    if (next !== undefined) showProbe(next);
  }

  // Match and unsure name the candidate on screen; a new individual names none, but may carry
  // the name it is to be given. A pair's decision is about its two encounters.
  function decide(decision) {
    const probe = probes[probeIndex];
    const c = probe.candidates[candidateIndex];
    if (decision === "match" && !c) return;
    const shown = visibleProbes();
    const next = shown[shown.indexOf(probeIndex) + 1];
    const named = !duplicates && decision === "new";
    state.decisions.set(keyOf(probe), {
      decision: decision,
      individual: duplicates || decision === "new" || !c ? "" : c.individual,
      encounter: duplicates || decision === "new" || !c ? "" : c.encounter,
      name: named ? document.getElementById("new-name").value.trim() : "",
      reviewer: reviewerField.value.trim(),
    });
    saveState();
    showDecision();
    showProbeStrip();
    if (next !== undefined) showProbe(next);
  }

  // RFC 4180: a field with a comma, a quote or a line break in double quotes, quotes doubled.
  function csvField(value) {
    return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
  }

  // RFC 4180 records of `input`; a byte order mark is skipped. Returns null for a quote left
  // open.
  function parseCsv(input) {
    const records = [];
    let record = [];
    let field = "";
    let quoted = false;
    let i = input.charCodeAt(0) === 0xfeff ? 1 : 0;
    for (; i < input.length; ++i) {
      const ch = input[i];
      if (quoted) {
        if (ch === '"' && input[i + 1] === '"') {
          field += '"';
          ++i;
        } else if (ch === '"') {
          quoted = false;
        } else {
          field += ch;
        }
      } else if (ch === '"' && field === "") {
        quoted = true;
      } else if (ch === ",") {
        record.push(field);
        field = "";
      } else if (ch === "\n" || ch === "\r") {
        if (ch === "\r" && input[i + 1] === "\n") ++i;
        record.push(field);
        records.push(record);
        record = [];
        field = "";
      } else {
        field += ch;
      }
    }
    if (quoted) return null;
    if (field !== "" || record.length) {
      record.push(field);
      records.push(record);
    }
    return records.filter((r) => !(r.length === 1 && r[0] === ""));
  }

  const columns = duplicates
    ? ["encounter_a", "individual_a", "encounter_b", "individual_b", "decision", "reviewer"]
    : ["probe", "decision", "individual", "name", "reviewer"];

  function decisionsCsv() {
    const lines = [columns.join(",")];
    probes.forEach((p) => {
      const d = decisionOf(p) || {};
      const row = duplicates
        ? [p.probe, p.individual, p.candidates[0].encounter, p.candidates[0].individual]
        : [p.probe];
      const rest = duplicates
        ? [d.decision, d.reviewer]
        : [d.decision, d.individual, d.name, d.reviewer];
      lines.push(
        row
          .concat(rest)
          .map((x) => csvField(text(x)))
          .join(","),
      );
    });
    return lines.join("\r\n") + "\r\n";
  }

  function exportDecisions() {
    const blob = new Blob([decisionsCsv()], { type: "text/csv" });
    const link = element("a");
    link.href = URL.createObjectURL(blob);
    link.download = "decisions.csv";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // A decisions.csv of this batch, from another reviewer or machine: each row that names a
  // probe of this batch and a decision replaces that probe's decision here; rows left blank
  // change nothing. Whatever else is in the file is counted, never shown as markup.
  function loadDecisions(fileName, content) {
    const report = document.getElementById("load-report");
    report.hidden = false;
    const records = parseCsv(content);
    if (!records || records.length === 0) {
      report.textContent = fileName + ": not a decisions.csv (no header row, or a quote left open)";
      return;
    }
    const header = records[0];
    const at = new Map(header.map((name, k) => [name, k]));
    const needed = duplicates ? ["encounter_a", "encounter_b", "decision"] : ["probe", "decision"];
    const missing = needed.filter((name) => !at.has(name));
    if (missing.length) {
      report.textContent = fileName + ": the header has no " + missing.join(", ") + " column";
      return;
    }
    const cell = (r, name) => (at.has(name) ? text(r[at.get(name)]) : "");
    let loaded = 0;
    let unknown = 0;
    let refused = 0;
    records.slice(1).forEach((r) => {
      const key = duplicates
        ? JSON.stringify([cell(r, "encounter_a"), cell(r, "encounter_b")])
        : cell(r, "probe");
      const decision = cell(r, "decision");
      if (!byKey.has(key)) {
        ++unknown;
        return;
      }
      if (decision === "") return;
      if (!labels.has(decision)) {
        ++refused;
        return;
      }
      const p = probes[byKey.get(key)];
      const individual = decision === "match" || decision === "unsure" ? cell(r, "individual") : "";
      const c = p.candidates.find((x) => x.individual === individual);
      state.decisions.set(key, {
        decision: decision,
        individual: duplicates ? "" : individual,
        encounter: c && !duplicates ? c.encounter : "",
        name: decision === "new" ? cell(r, "name") : "",
        reviewer: cell(r, "reviewer"),
      });
      ++loaded;
    });
    saveState();
    let said = fileName + ": loaded " + loaded + " decision" + (loaded === 1 ? "" : "s");
    if (unknown)
      said += "; " + unknown + " row" + (unknown === 1 ? "" : "s") + " not of this batch";
    if (refused) said += "; " + refused + " with an unknown decision, left out";
    report.textContent = said;
    showProbe(probeIndex);
  }

  const loadField = document.getElementById("load");
  loadField.addEventListener("change", () => {
    const file = loadField.files && loadField.files[0];
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => loadDecisions(file.name, text(reader.result));
    reader.onerror = () => {
      const report = document.getElementById("load-report");
      report.hidden = false;
      report.textContent = file.name + ": cannot be read";
    };
    reader.readAsText(file);
    loadField.value = "";
  });

  function zoom(to) {
    zoomIndex = Math.min(Math.max(0, to), zooms.length - 1);
    showCandidate(candidateIndex);
  }
  function toggleAligned() {
    aligned = !aligned;
    plain = false;
    showCandidate(candidateIndex);
  }
  function togglePlain() {
    plain = !plain;
    showCandidate(candidateIndex);
  }

  // The decision buttons say this kind of review's decisions.
  const buttons = ["decide-match", "decide-new", "decide-unsure"].map((id) =>
    document.getElementById(id),
  );
  buttons.forEach((b, k) => {
    b.dataset.decision = choices[k][0];
    const label = choices[k][1];
    b.lastChild.textContent = " " + label.charAt(0).toUpperCase() + label.slice(1);
    b.addEventListener("click", () => decide(b.dataset.decision));
  });
  if (duplicates) {
    document.title = "Review duplicate pairs";
    document.getElementById("title").textContent = "Review duplicate pairs";
    document.getElementById("candidates-title").textContent = "The other encounter";
    document.getElementById("probe-list-title").textContent = "Pairs";
    document.querySelector("#probe-list nav").setAttribute("aria-label", "Pairs");
    document.getElementById("name-field").hidden = true;
    document.querySelector('#filter option[value="suggested-new"]').remove();
    document.querySelectorAll("#order option").forEach((o) => {
      if (o.value !== "batch") o.remove();
    });
  }

  document.getElementById("export").addEventListener("click", exportDecisions);
  document.getElementById("zoom-in").addEventListener("click", () => zoom(zoomIndex + 1));
  document.getElementById("zoom-out").addEventListener("click", () => zoom(zoomIndex - 1));
  document.getElementById("zoom-fit").addEventListener("click", () => zoom(0));
  document.getElementById("toggle-aligned").addEventListener("click", toggleAligned);
  document.getElementById("toggle-overlay").addEventListener("click", togglePlain);
  ["order", "filter"].forEach((id) => {
    document.getElementById(id).addEventListener("change", showProbeStrip);
  });
  const nameField = document.getElementById("new-name");
  nameField.addEventListener("input", () => {
    const d = decisionOf(probes[probeIndex]);
    if (d && d.decision === "new") {
      d.name = nameField.value.trim();
      saveState();
    }
  });
  // Enter in the name field decides a new individual of that name.
  nameField.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      decide("new");
    }
  });

  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    // Typing in a field, or choosing in a list, is not a command.
    const target = event.target;
    if (target && target.closest && target.closest("input, select, textarea")) return;
    const actions = {
      1: () => decide(choices[0][0]),
      2: () => decide(choices[1][0]),
      3: () => decide(choices[2][0]),
      ArrowLeft: () => step(-1),
      ArrowRight: () => step(1),
      ArrowUp: () => showCandidate(candidateIndex - 1),
      ArrowDown: () => showCandidate(candidateIndex + 1),
      Home: () => {
        const shown = visibleProbes();
        if (shown.length) showProbe(shown[0]);
      },
      End: () => {
        const shown = visibleProbes();
        if (shown.length) showProbe(shown[shown.length - 1]);
      },
      a: toggleAligned,
      A: toggleAligned,
      o: togglePlain,
      O: togglePlain,
      "+": () => zoom(zoomIndex + 1),
      "=": () => zoom(zoomIndex + 1),
      "-": () => zoom(zoomIndex - 1),
      0: () => zoom(0),
    };
    const action = actions[event.key];
    if (action && Object.prototype.hasOwnProperty.call(actions, event.key)) {
      event.preventDefault();
      action();
    }
  });

  showProbe(probeIndex);
})();

// The review page: one probe at a time with its candidates; the person decides match, new
// individual or unsure, and the decisions stay in this browser's local storage (per batch)
// until they are exported as decisions.csv. Plain DOM, no library; text from the batch is
// only ever set as text, never parsed as markup.
"use strict";

(function () {
  const batch = window.TREL_REVIEW;
  if (!batch || !Array.isArray(batch.probes) || batch.probes.length === 0) {
    document.getElementById("no-batch").hidden = false;
    document.querySelector("main").hidden = true;
    return;
  }
  const probes = batch.probes;
  const storageKey = "trel-review:" + batch.id;
  const labels = { match: "match", new: "new individual", unsure: "unsure" };

  // Decisions by probe name: {decision, individual, encounter}, in a Map. A probe may be named
  // "__proto__", "constructor" or "toString": as keys of a plain object such names would read as
  // decided on a fresh page, and a decision on "__proto__" would be lost. Kept in storage as a
  // list of [probe, decision] pairs. Storage may be refused (a private window, a full disk): the
  // page still works for this visit.
  function isDecision(d) {
    return !!d && typeof d === "object" && Object.prototype.hasOwnProperty.call(labels, d.decision);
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
        if (Array.isArray(pair) && typeof pair[0] === "string" && isDecision(pair[1])) {
          decisions.set(pair[0], pair[1]);
        }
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

  let probeIndex = Math.min(Math.max(0, state.at | 0), probes.length - 1);
  let candidateIndex = 0;
  let aligned = false;

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function fixed(x, digits) {
    return typeof x === "number" ? x.toFixed(digits) : "";
  }

  function candidateFacts(c) {
    const parts = ["score " + c.scoreText, c.pairs + " pairs"];
    if (c.margin !== null && c.margin !== undefined) parts.push("margin " + fixed(c.margin, 1));
    return parts.join(" \u00b7 ");
  }

  function showProbeStrip() {
    const strip = document.getElementById("probes");
    strip.replaceChildren();
    probes.forEach((p, i) => {
      const d = state.decisions.get(p.probe);
      const chip = element(
        "button",
        "chip" + (i === probeIndex ? " current" : "") + (d ? " decided-" + d.decision : ""),
        String(i + 1),
      );
      chip.type = "button";
      chip.title = p.probe + (d ? ": " + labels[d.decision] : "");
      chip.addEventListener("click", () => showProbe(i));
      strip.appendChild(chip);
    });
    const decided = probes.filter((p) => state.decisions.get(p.probe)).length;
    document.getElementById("progress").textContent = decided + " of " + probes.length + " decided";
  }

  function showCandidates(probe) {
    const list = document.getElementById("candidates");
    list.replaceChildren();
    if (probe.problem) list.appendChild(element("p", "problem", probe.problem));
    if (probe.candidates.length === 0) list.appendChild(element("p", "problem", "no candidates"));
    probe.candidates.forEach((c, i) => {
      const card = element("button", "candidate" + (i === candidateIndex ? " selected" : ""));
      card.type = "button";
      card.dataset.rank = c.rank;
      card.dataset.individual = c.individual;
      card.appendChild(element("span", "rank", "#" + c.rank));
      card.appendChild(element("span", "individual", c.individual));
      card.appendChild(element("span", "encounter", c.encounter));
      card.appendChild(element("span", "facts", candidateFacts(c)));
      if (c.picture) {
        const thumb = element("object", "thumbnail");
        thumb.type = "image/svg+xml";
        thumb.data = c.picture;
        thumb.tabIndex = -1;
        card.appendChild(thumb);
      } else {
        card.appendChild(element("span", "problem", c.problem || "not drawn"));
      }
      card.addEventListener("click", () => showCandidate(i));
      list.appendChild(card);
    });
  }

  function showCandidate(i) {
    const probe = probes[probeIndex];
    candidateIndex = Math.min(Math.max(0, i), Math.max(0, probe.candidates.length - 1));
    document.querySelectorAll(".candidate").forEach((card, k) => {
      card.classList.toggle("selected", k === candidateIndex);
      if (k === candidateIndex) card.scrollIntoView({ block: "nearest" });
    });
    const c = probe.candidates[candidateIndex];
    const picture = document.getElementById("picture");
    const problem = document.getElementById("picture-problem");
    const src = c && (aligned ? c.aligned : c.picture);
    if (src) {
      // A new element each time: some browsers keep showing the old document otherwise.
      const fresh = picture.cloneNode(false);
      fresh.data = src;
      picture.replaceWith(fresh);
      fresh.hidden = false;
      problem.hidden = true;
    } else {
      picture.hidden = true;
      problem.hidden = false;
      problem.textContent = c ? c.problem || "not drawn" : probe.problem || "no candidates";
    }
    const facts = document.getElementById("facts");
    facts.replaceChildren();
    if (c) {
      facts.appendChild(element("strong", "", "#" + c.rank + " " + c.individual));
      facts.appendChild(
        element(
          "span",
          "",
          " " +
            c.encounter +
            " \u00b7 " +
            candidateFacts(c) +
            (aligned ? " \u00b7 probe aligned on the candidate" : " \u00b7 probe | candidate"),
        ),
      );
    }
    document.getElementById("decide-match").lastChild.textContent = c
      ? " Match: " + c.individual
      : " Match";
    document.getElementById("decide-match").disabled = !c;
  }

  function showDecision() {
    const probe = probes[probeIndex];
    const d = state.decisions.get(probe.probe);
    const shown = document.getElementById("decision");
    shown.textContent = d
      ? "Decided: " + labels[d.decision] + (d.individual ? " " + d.individual : "")
      : "Not decided yet";
    shown.dataset.decision = d ? d.decision : "";
    document.querySelectorAll("#decide button").forEach((b) => {
      b.classList.toggle("chosen", !!d && b.dataset.decision === d.decision);
    });
  }

  function showProbe(i) {
    probeIndex = Math.min(Math.max(0, i), probes.length - 1);
    state.at = probeIndex;
    saveState();
    const probe = probes[probeIndex];
    // Back on a decided probe, the candidate it was matched with is the one shown.
    const d = state.decisions.get(probe.probe);
    const chosen = d ? probe.candidates.findIndex((c) => c.encounter === d.encounter) : -1;
    candidateIndex = chosen >= 0 ? chosen : 0;
    document.body.dataset.probeIndex = probeIndex;
    document.getElementById("position").textContent =
      "Probe " + (probeIndex + 1) + " of " + probes.length;
    document.getElementById("probe-name").textContent = probe.probe;
    showProbeStrip();
    showCandidates(probe);
    showCandidate(candidateIndex);
    showDecision();
  }

  // Match and unsure name the candidate on screen; a new individual names none.
  function decide(decision) {
    const probe = probes[probeIndex];
    const c = probe.candidates[candidateIndex];
    if (decision === "match" && !c) return;
    state.decisions.set(probe.probe, {
      decision: decision,
      individual: decision === "new" || !c ? "" : c.individual,
      encounter: decision === "new" || !c ? "" : c.encounter,
    });
    saveState();
    showDecision();
    showProbeStrip();
    if (probeIndex + 1 < probes.length) showProbe(probeIndex + 1);
  }

  // RFC 4180: a field with a comma, a quote or a line break in double quotes, quotes doubled.
  function csvField(text) {
    return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
  }

  function decisionsCsv() {
    const lines = ["probe,decision,individual"];
    probes.forEach((p) => {
      const d = state.decisions.get(p.probe);
      lines.push([p.probe, d ? d.decision : "", d ? d.individual : ""].map(csvField).join(","));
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

  document.querySelectorAll("#decide button").forEach((b) => {
    b.addEventListener("click", () => decide(b.dataset.decision));
  });
  document.getElementById("export").addEventListener("click", exportDecisions);
  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const actions = {
      1: () => decide("match"),
      2: () => decide("new"),
      3: () => decide("unsure"),
      ArrowLeft: () => showProbe(probeIndex - 1),
      ArrowRight: () => showProbe(probeIndex + 1),
      ArrowUp: () => showCandidate(candidateIndex - 1),
      ArrowDown: () => showCandidate(candidateIndex + 1),
      a: () => {
        aligned = !aligned;
        showCandidate(candidateIndex);
      },
      A: () => {
        aligned = !aligned;
        showCandidate(candidateIndex);
      },
    };
    const action = actions[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  });

  showProbe(probeIndex);
})();

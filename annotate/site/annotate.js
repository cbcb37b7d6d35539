// The annotation page: one photograph at a time. The person clicks its three anchors in order,
// accepts or deletes the proposed elements, draws missing ones (the long axis, then the short
// one), drags axis ends, and finishes the print; every finished print is exported in one file,
// prints.json. All coordinates are the photograph's pixels (x right, y down, a pixel's centre at
// +0.5), whatever the zoom. The work stays in this browser's local storage (per site). Plain
// DOM, no library; text from the data is only ever set as text, never parsed as markup.
"use strict";

(function () {
  const data = window.TREL_ANNOTATE;
  if (!data || !Array.isArray(data.photos) || data.photos.length === 0) {
    document.getElementById("no-photos").hidden = false;
    document.querySelector("main").hidden = true;
    return;
  }
  const photos = data.photos;
  const names = data.anchorNames;
  const storageKey = "trel-annotate:" + data.id;
  const svgNs = "http://www.w3.org/2000/svg";
  const stage = document.getElementById("stage");
  const overlay = document.getElementById("overlay");
  const image = document.getElementById("photo");

  // An element is its nine numbers: the long axis's ends, the short axis's ends, the value.
  // Drawn elements have no measured contrast: value -1.
  const kDrawnValue = -1;
  function record(e) {
    return [
      e.axis1[0][0],
      e.axis1[0][1],
      e.axis1[1][0],
      e.axis1[1][1],
      e.axis2[0][0],
      e.axis2[0][1],
      e.axis2[1][0],
      e.axis2[1][1],
      e.value,
    ];
  }

  // Each photograph's work: {anchors: [[x, y]...], elements: [{r, status}], finished}.
  function freshWork(photo) {
    return {
      anchors: photo.anchors.map((p) => [p[0], p[1]]),
      elements: photo.elements
        .map((e) => ({ r: record(e), status: "accepted" }))
        .concat(photo.proposals.map((e) => ({ r: record(e), status: "proposed" }))),
      finished: false,
    };
  }
  function loadState() {
    try {
      const saved = JSON.parse(localStorage.getItem(storageKey) || "{}");
      return { work: saved.work || {}, at: saved.at || 0 };
    } catch (e) {
      return { work: {}, at: 0 };
    }
  }
  const state = loadState();
  function workOf(i) {
    const key = photos[i].source;
    if (!state.work[key]) state.work[key] = freshWork(photos[i]);
    return state.work[key];
  }
  function saveState() {
    try {
      localStorage.setItem(storageKey, JSON.stringify(state));
    } catch (e) {
      document.getElementById("progress").textContent = "the work cannot be kept in this browser";
    }
  }

  let at = Math.min(Math.max(0, state.at | 0), photos.length - 1);
  let selected = -1;
  let undoStack = [];
  // The view: the photograph point at the stage's top left corner and CSS pixels per pixel.
  const view = { x: 0, y: 0, scale: 1 };
  // What the pointer is doing: null, {kind: "axis1"|"axis2"|"handle"|"pan"|"click", ...}.
  let gesture = null;
  // The long axis of an element being drawn, waiting for its short axis.
  let firstAxis = null;

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function shape(tag, attributes, className) {
    const e = document.createElementNS(svgNs, tag);
    for (const k in attributes) e.setAttribute(k, attributes[k]);
    if (className) e.setAttribute("class", className);
    return e;
  }

  // --- geometry ---------------------------------------------------------------------------
  function centreOf(r) {
    return [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2];
  }
  function dist(a, b) {
    return Math.hypot(a[0] - b[0], a[1] - b[1]);
  }
  function distToSegment(p, a, b) {
    const dx = b[0] - a[0],
      dy = b[1] - a[1];
    const l2 = dx * dx + dy * dy;
    let t = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
    t = Math.max(0, Math.min(1, t));
    return Math.hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
  }
  // The anchor triangle widened by the margin (in mean sides), as the extraction keeps spots.
  function inRegion(work, p) {
    const a = work.anchors;
    if (a.length < 3) return true;
    const reach = (data.margin * (dist(a[0], a[1]) + dist(a[1], a[2]) + dist(a[2], a[0]))) / 3;
    let inside = false;
    for (let i = 0, j = 2; i < 3; j = i++) {
      if (distToSegment(p, a[i], a[j]) <= reach) return true;
      if (
        a[i][1] > p[1] !== a[j][1] > p[1] &&
        p[0] < ((a[j][0] - a[i][0]) * (p[1] - a[i][1])) / (a[j][1] - a[i][1]) + a[i][0]
      ) {
        inside = !inside;
      }
    }
    return inside;
  }
  // A proposal is shown once the anchors are in, inside the region and not on an anchor.
  function shown(work, e) {
    if (e.status !== "proposed") return true;
    if (work.anchors.length < 3) return false;
    const c = centreOf(e.r);
    if (!inRegion(work, c)) return false;
    const half = dist([e.r[0], e.r[1]], [e.r[2], e.r[3]]) / 2 + data.clearance;
    return !work.anchors.some((a) => dist(a, c) <= half);
  }
  // The short axis through the long one's centre, square to it, of length `length`.
  function squareAxis(r, length) {
    const c = centreOf(r);
    const l = dist([r[0], r[1]], [r[2], r[3]]) || 1;
    const nx = -(r[3] - r[1]) / l,
      ny = (r[2] - r[0]) / l;
    const h = length / 2;
    return [c[0] - h * nx, c[1] - h * ny, c[0] + h * nx, c[1] + h * ny];
  }

  // --- the view -------------------------------------------------------------------------
  function stageSize() {
    const box = stage.getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height };
  }
  function applyView() {
    const s = stageSize();
    stage.setAttribute(
      "viewBox",
      [view.x, view.y, s.width / view.scale, s.height / view.scale].join(" "),
    );
    stage.dataset.viewX = view.x;
    stage.dataset.viewY = view.y;
    stage.dataset.scale = view.scale;
    render();
  }
  function toPhoto(event) {
    const s = stageSize();
    return [
      view.x + (event.clientX - s.left) / view.scale,
      view.y + (event.clientY - s.top) / view.scale,
    ];
  }
  function fit() {
    const s = stageSize(),
      photo = photos[at];
    view.scale = Math.min(s.width / photo.width, s.height / photo.height);
    view.x = (photo.width - s.width / view.scale) / 2;
    view.y = (photo.height - s.height / view.scale) / 2;
    applyView();
  }
  // Zooms by `factor` keeping the photograph point under (cx, cy) of the stage in place.
  function zoom(factor, cx, cy) {
    const s = stageSize();
    if (cx === undefined) ((cx = s.width / 2), (cy = s.height / 2));
    const px = view.x + cx / view.scale,
      py = view.y + cy / view.scale;
    view.scale = Math.min(64, Math.max(0.02, view.scale * factor));
    view.x = px - cx / view.scale;
    view.y = py - cy / view.scale;
    applyView();
  }
  // One photograph pixel per CSS pixel, the view's corner on a whole pixel.
  function pixelForPixel() {
    const s = stageSize();
    const px = view.x + s.width / 2 / view.scale,
      py = view.y + s.height / 2 / view.scale;
    view.scale = 1;
    view.x = Math.round(px - s.width / 2);
    view.y = Math.round(py - s.height / 2);
    applyView();
  }
  function pan(dx, dy) {
    const s = stageSize();
    view.x += (dx * s.width) / view.scale;
    view.y += (dy * s.height) / view.scale;
    applyView();
  }

  // --- drawing the overlay ----------------------------------------------------------------
  function ellipseOf(r, className, index) {
    const c = centreOf(r);
    const rx = dist([r[0], r[1]], [r[2], r[3]]) / 2,
      ry = dist([r[4], r[5]], [r[6], r[7]]) / 2;
    const degrees = (Math.atan2(r[3] - r[1], r[2] - r[0]) * 180) / Math.PI;
    const e = shape(
      "ellipse",
      {
        cx: c[0],
        cy: c[1],
        rx: Math.max(rx, 0.5),
        ry: Math.max(ry, 0.5),
        transform: "rotate(" + degrees + " " + c[0] + " " + c[1] + ")",
      },
      className,
    );
    e.dataset.index = index;
    return e;
  }
  function render() {
    const work = workOf(at);
    overlay.replaceChildren();
    const unit = 1 / view.scale; // one CSS pixel in photograph pixels
    if (work.anchors.length === 3) {
      overlay.appendChild(
        shape("polygon", { points: work.anchors.map((p) => p.join(",")).join(" ") }, "triangle"),
      );
    }
    work.elements.forEach((e, i) => {
      if (!shown(work, e)) return;
      const cls =
        (e.status === "proposed" ? "proposal" : "accepted") + (i === selected ? " selected" : "");
      overlay.appendChild(ellipseOf(e.r, cls, i));
    });
    if (selected >= 0 && work.elements[selected]) {
      const r = work.elements[selected].r;
      overlay.appendChild(shape("line", { x1: r[0], y1: r[1], x2: r[2], y2: r[3] }, "axis"));
      overlay.appendChild(shape("line", { x1: r[4], y1: r[5], x2: r[6], y2: r[7] }, "axis"));
      for (let end = 0; end < 4; ++end) {
        const h = shape("circle", { cx: r[2 * end], cy: r[2 * end + 1], r: 5 * unit }, "handle");
        h.dataset.end = end;
        overlay.appendChild(h);
      }
    }
    work.anchors.forEach((p, k) => {
      overlay.appendChild(shape("circle", { cx: p[0], cy: p[1], r: 7 * unit }, "anchor"));
      const label = shape(
        "text",
        { x: p[0] + 9 * unit, y: p[1] - 9 * unit, "font-size": 14 * unit },
        "anchor-label",
      );
      label.textContent = names[k];
      overlay.appendChild(label);
    });
    if (gesture && (gesture.kind === "axis1" || gesture.kind === "axis2") && gesture.to) {
      const r =
        gesture.kind === "axis1"
          ? [gesture.from[0], gesture.from[1], gesture.to[0], gesture.to[1]]
          : firstAxis;
      overlay.appendChild(shape("line", { x1: r[0], y1: r[1], x2: r[2], y2: r[3] }, "drawing"));
    }
    if (firstAxis) {
      const r = firstAxis.concat(
        squareAxis(
          firstAxis,
          gesture && gesture.kind === "axis2" && gesture.to
            ? shortLength(gesture.from, gesture.to)
            : 0,
        ),
        [kDrawnValue],
      );
      overlay.appendChild(ellipseOf(r, "drawing", -1));
      overlay.appendChild(shape("line", { x1: r[0], y1: r[1], x2: r[2], y2: r[3] }, "drawing"));
    }
    showSide();
  }

  // The short axis's length from a drag: its extent across the long axis.
  function shortLength(from, to) {
    const r = firstAxis;
    const l = dist([r[0], r[1]], [r[2], r[3]]) || 1;
    const nx = -(r[3] - r[1]) / l,
      ny = (r[2] - r[0]) / l;
    return Math.abs((to[0] - from[0]) * nx + (to[1] - from[1]) * ny);
  }

  // --- the side, the prompt, the progress ------------------------------------------------------
  function showSide() {
    const work = workOf(at);
    const list = document.getElementById("anchor-list");
    list.replaceChildren();
    names.forEach((name, k) => {
      const placed = k < work.anchors.length;
      const item = element(
        "li",
        placed ? "placed" : k === work.anchors.length ? "current" : "",
        name +
          (placed
            ? ": " + work.anchors[k][0].toFixed(1) + ", " + work.anchors[k][1].toFixed(1)
            : ""),
      );
      list.appendChild(item);
    });
    const visible = work.elements.filter((e) => shown(work, e));
    const accepted = visible.filter((e) => e.status === "accepted").length;
    document.getElementById("counts").textContent =
      accepted + " accepted, " + (visible.length - accepted) + " proposed";
    let prompt;
    if (work.anchors.length < 3) {
      prompt = "Click anchor " + (work.anchors.length + 1) + " of 3: " + names[work.anchors.length];
    } else if (firstAxis) {
      prompt = "Drag across the element for its short axis (Esc stops)";
    } else if (work.finished) {
      prompt =
        "Finished: " + accepted + " elements; changes go into the print. PgDn: the next photograph";
    } else {
      prompt = "Accept (A) or delete (D) each proposal, draw missing elements, then finish (F)";
    }
    document.getElementById("prompt").textContent = prompt;
    document.body.dataset.anchors = work.anchors.length;
    document.body.dataset.selected = selected;
    const finished = photos.filter(
      (p, i) => state.work[p.source] && state.work[p.source].finished,
    ).length;
    document.getElementById("progress").textContent =
      finished + " of " + photos.length + " finished";
    document.querySelectorAll("#photos .chip").forEach((chip, i) => {
      const w = state.work[photos[i].source];
      chip.classList.toggle("finished", !!(w && w.finished));
      chip.classList.toggle("current", i === at);
    });
  }

  function showStrip() {
    const strip = document.getElementById("photos");
    strip.replaceChildren();
    photos.forEach((p, i) => {
      const chip = element("button", "chip", String(i + 1));
      chip.type = "button";
      chip.title = p.name;
      chip.setAttribute("aria-label", "Photograph " + (i + 1) + ": " + p.name);
      chip.addEventListener("click", () => showPhoto(i));
      strip.appendChild(chip);
    });
  }

  function showPhoto(i) {
    at = Math.min(Math.max(0, i), photos.length - 1);
    state.at = at;
    saveState();
    selected = -1;
    firstAxis = null;
    gesture = null;
    undoStack = [];
    const photo = photos[at];
    image.setAttribute("href", photo.href);
    image.setAttribute("width", photo.width);
    image.setAttribute("height", photo.height);
    document.body.dataset.photoIndex = at;
    document.getElementById("position").textContent =
      "Photograph " + (at + 1) + " of " + photos.length;
    document.getElementById("photo-name").textContent = photo.name;
    fit();
  }

  // --- changes, each undoable ---------------------------------------------------------------
  function change(apply) {
    const work = workOf(at);
    undoStack.push(JSON.stringify(work));
    apply(work);
    work.finished = work.finished && work.anchors.length === 3;
    saveState();
    render();
  }
  function undo() {
    if (firstAxis) {
      firstAxis = null;
      render();
      return;
    }
    if (undoStack.length === 0) return;
    state.work[photos[at].source] = JSON.parse(undoStack.pop());
    selected = -1;
    saveState();
    render();
  }
  function accept(all) {
    const work = workOf(at);
    if (all) {
      change((w) =>
        w.elements.forEach((e) => {
          if (shown(w, e)) e.status = "accepted";
        }),
      );
    } else if (selected >= 0 && work.elements[selected]) {
      change((w) => {
        w.elements[selected].status = "accepted";
      });
      nextProposal();
    }
  }
  function remove() {
    const work = workOf(at);
    if (selected < 0 || !work.elements[selected]) return;
    change((w) => {
      w.elements.splice(selected, 1);
    });
    // The search for the next proposal starts where the deleted element was.
    selected -= 1;
    nextProposal();
  }
  // Selects the next proposal on show after the selected element, if any.
  function nextProposal() {
    const work = workOf(at);
    const n = work.elements.length;
    for (let k = 1; k <= n; ++k) {
      const i = (Math.max(selected, -1) + k + n) % n;
      if (work.elements[i].status === "proposed" && shown(work, work.elements[i])) {
        selected = i;
        render();
        return;
      }
    }
    selected = -1;
    render();
  }
  function finish() {
    const work = workOf(at);
    if (work.anchors.length < 3) return;
    change((w) => {
      w.finished = true;
    });
    const next = photos.findIndex(
      (p, i) => i > at && !(state.work[p.source] && state.work[p.source].finished),
    );
    if (next >= 0) showPhoto(next);
  }

  // --- the pointer ------------------------------------------------------------------------
  const kClickSlop = 3; // CSS pixels a click may move before it is a drag
  stage.addEventListener("contextmenu", (event) => event.preventDefault());
  stage.addEventListener("pointerdown", (event) => {
    const p = toPhoto(event);
    const target = event.target;
    stage.setPointerCapture(event.pointerId);
    if (event.button === 1 || event.button === 2 || event.shiftKey) {
      gesture = {
        kind: "pan",
        start: [event.clientX, event.clientY],
        view: { x: view.x, y: view.y },
      };
    } else if (target.dataset && target.dataset.end !== undefined && selected >= 0) {
      gesture = {
        kind: "handle",
        end: Number(target.dataset.end),
        before: JSON.stringify(workOf(at)),
      };
    } else if (firstAxis) {
      gesture = { kind: "axis2", from: p, to: null };
    } else if (
      target.dataset &&
      target.dataset.index !== undefined &&
      Number(target.dataset.index) >= 0
    ) {
      gesture = {
        kind: "click",
        start: [event.clientX, event.clientY],
        index: Number(target.dataset.index),
        from: p,
      };
    } else {
      gesture = { kind: "click", start: [event.clientX, event.clientY], index: -1, from: p };
    }
  });
  stage.addEventListener("pointermove", (event) => {
    if (!gesture) return;
    const p = toPhoto(event);
    if (gesture.kind === "pan") {
      view.x = gesture.view.x - (event.clientX - gesture.start[0]) / view.scale;
      view.y = gesture.view.y - (event.clientY - gesture.start[1]) / view.scale;
      applyView();
    } else if (gesture.kind === "handle") {
      moveEnd(workOf(at).elements[selected].r, gesture.end, p);
      render();
    } else if (gesture.kind === "click") {
      const moved = Math.hypot(event.clientX - gesture.start[0], event.clientY - gesture.start[1]);
      if (moved > kClickSlop && workOf(at).anchors.length === 3) {
        gesture = { kind: "axis1", from: gesture.from, to: p };
        render();
      }
    } else {
      gesture.to = p;
      render();
    }
  });
  stage.addEventListener("pointerup", (event) => {
    if (!gesture) return;
    const p = toPhoto(event);
    const g = gesture;
    gesture = null;
    if (g.kind === "click") {
      clicked(p, g.index);
    } else if (g.kind === "handle") {
      undoStack.push(g.before);
      moveEnd(workOf(at).elements[selected].r, g.end, p);
      saveState();
      render();
    } else if (g.kind === "axis1") {
      firstAxis = [g.from[0], g.from[1], p[0], p[1]];
      selected = -1;
      render();
    } else if (g.kind === "axis2") {
      const axis = firstAxis;
      const r = axis.concat(squareAxis(axis, shortLength(g.from, p)), [kDrawnValue]);
      firstAxis = null;
      change((w) => {
        w.elements.push({ r: r, status: "accepted" });
        selected = w.elements.length - 1;
      });
    } else {
      render();
    }
  });
  stage.addEventListener(
    "wheel",
    (event) => {
      event.preventDefault();
      const s = stageSize();
      zoom(event.deltaY < 0 ? 1.25 : 0.8, event.clientX - s.left, event.clientY - s.top);
    },
    { passive: false },
  );

  function clicked(p, index) {
    const work = workOf(at);
    if (work.anchors.length < 3) {
      change((w) => w.anchors.push([p[0], p[1]]));
      if (workOf(at).anchors.length === 3) nextProposal();
      return;
    }
    selected = index;
    render();
  }

  // Moving an end of the long axis keeps the short axis square to it through the new centre;
  // moving an end of the short axis moves the other end opposite it.
  function moveEnd(r, end, p) {
    if (end < 2) {
      const shortLen = dist([r[4], r[5]], [r[6], r[7]]);
      r[2 * end] = p[0];
      r[2 * end + 1] = p[1];
      const s = squareAxis(r, shortLen);
      for (let k = 0; k < 4; ++k) r[4 + k] = s[k];
    } else {
      const c = centreOf(r);
      const other = end === 2 ? 3 : 2;
      r[2 * end] = p[0];
      r[2 * end + 1] = p[1];
      r[2 * other] = 2 * c[0] - p[0];
      r[2 * other + 1] = 2 * c[1] - p[1];
    }
  }

  // --- export -------------------------------------------------------------------------------
  function pointOf(x, y) {
    return [x, y];
  }
  function printsJson() {
    const prints = [];
    photos.forEach((photo) => {
      const work = state.work[photo.source];
      if (!work || !work.finished || work.anchors.length !== 3) return;
      prints.push({
        print: photo.print,
        image: photo.source,
        anchors: work.anchors.map((a) => pointOf(a[0], a[1])),
        elements: work.elements
          .filter((e) => e.status === "accepted")
          .map((e) => ({
            axis1: [pointOf(e.r[0], e.r[1]), pointOf(e.r[2], e.r[3])],
            axis2: [pointOf(e.r[4], e.r[5]), pointOf(e.r[6], e.r[7])],
            value: e.r[8],
          })),
      });
    });
    return JSON.stringify({ prints: prints }, null, 1) + "\n";
  }
  function exportPrints() {
    const blob = new Blob([printsJson()], { type: "application/json" });
    const link = element("a");
    link.href = URL.createObjectURL(blob);
    link.download = "prints.json";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // --- buttons and keys ---------------------------------------------------------------------
  const buttons = {
    accept: () => accept(false),
    delete: remove,
    "accept-all": () => accept(true),
    next: nextProposal,
    undo: undo,
    finish: finish,
    "zoom-in": () => zoom(2),
    "zoom-out": () => zoom(0.5),
    "zoom-fit": fit,
    "zoom-one": pixelForPixel,
    export: exportPrints,
  };
  for (const id in buttons) document.getElementById(id).addEventListener("click", buttons[id]);
  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.metaKey) return;
    if (event.ctrlKey) {
      if (event.key === "z") {
        undo();
        event.preventDefault();
      }
      return;
    }
    const actions = {
      a: () => accept(false),
      A: () => accept(true),
      d: remove,
      Delete: remove,
      Backspace: remove,
      n: nextProposal,
      z: undo,
      u: undo,
      f: finish,
      "+": () => zoom(2),
      "=": () => zoom(2),
      "-": () => zoom(0.5),
      0: fit,
      1: pixelForPixel,
      ArrowLeft: () => pan(-0.1, 0),
      ArrowRight: () => pan(0.1, 0),
      ArrowUp: () => pan(0, -0.1),
      ArrowDown: () => pan(0, 0.1),
      PageUp: () => showPhoto(at - 1),
      PageDown: () => showPhoto(at + 1),
      Escape: () => {
        firstAxis = null;
        gesture = null;
        selected = -1;
        render();
      },
    };
    const action = actions[event.key];
    if (action && !(event.target instanceof HTMLButtonElement && event.key === " ")) {
      action();
      event.preventDefault();
    }
  });
  // The stage's size follows the window and the text around it; the view box must follow, or
  // the photograph would be stretched and clicks land elsewhere than they show.
  new ResizeObserver(applyView).observe(stage);

  showStrip();
  showPhoto(at);
})();

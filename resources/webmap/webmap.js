// Skyvane's web map page: draws what the host sends (the page contract of
// the web map view) on Leaflet over an offline base map (basemap.js and
// EarthDayMercator.jpg beside this file), and calls back through the host
// object the application exposes as window.external, with the view number
// of this page's query first. Names and texts from the host are only ever
// put into the page as text, never as markup.
"use strict";

var skyvaneView = (location.search || "").replace(/^\?/, "");
var skyvaneBatches = 0;

(function () {
    var MERCATOR_LIMIT = 85.0511287798066;
    var EARTH_RADIUS_M = 6378137;
    var DEFAULT_LAND = "#f2efe9", DEFAULT_SEA = "#aad3df";
    var viewNumber = Number(skyvaneView);
    // The online tile source the host allowed (an URL template), else the
    // offline base map.
    var tileSource = typeof window.skyvaneTileSource === "string" &&
                     /^https?:\/\/[^\s"'<>\\]+$/.test(window.skyvaneTileSource) ? window.skyvaneTileSource : "";

    function host(name) {
        var args = Array.prototype.slice.call(arguments, 1);
        if (window.external && typeof window.external[name] === "function")
            return window.external[name].apply(null, [viewNumber].concat(args));
        return null;
    }
    function colour(text) { return /^#[0-9a-fA-F]{6}$/.test(text) ? text : "#ffffff"; }

    var map = L.map("map", {
        preferCanvas: true, attributionControl: false, zoomControl: true, keyboard: false,
        minZoom: 0, maxZoom: 12, zoomSnap: 1, inertia: false, worldCopyJump: false,
        fadeAnimation: false, zoomAnimation: false, markerZoomAnimation: false
    });
    map.setView([0, 0], 1);
    ["base", "grid", "night", "footprints", "tracks", "overlays"].forEach(function (name, i) {
        map.createPane(name).style.zIndex = String(200 + 50 * i);
    });
    var renderers = {};
    ["base", "grid", "night", "footprints", "tracks", "overlays"].forEach(function (name) {
        renderers[name] = L.canvas({pane: name, padding: 0.5});
    });

    // ---- Geometry ------------------------------------------------------------------------------
    var RAD = Math.PI / 180;
    // The small circle of angular radius r (radians) round a point, as one
    // ring with continuous longitudes; a circle round a pole is closed over it.
    function smallCircle(lat, lon, r) {
        var points = [], phi = lat * RAD, previous = null;
        for (var b = 0; b <= 360; b += 3) {
            var beta = b * RAD;
            var lat2 = Math.asin(Math.sin(phi) * Math.cos(r) + Math.cos(phi) * Math.sin(r) * Math.cos(beta));
            var lon2 = lon + Math.atan2(Math.sin(beta) * Math.sin(r) * Math.cos(phi),
                                        Math.cos(r) - Math.sin(phi) * Math.sin(lat2)) / RAD;
            if (previous !== null) {
                while (lon2 - previous > 180) lon2 -= 360;
                while (lon2 - previous < -180) lon2 += 360;
            }
            previous = lon2;
            points.push([lat2 / RAD, lon2]);
        }
        var first = points[0], last = points[points.length - 1];
        if (Math.abs(last[1] - first[1]) > 180) {
            var pole = lat >= 0 ? MERCATOR_LIMIT : -MERCATOR_LIMIT;
            // The pole inside: leave through the nearer pole edge.
            if (Math.abs(lat) < 1e-9) pole = MERCATOR_LIMIT;
            points.push([pole, last[1]], [pole, first[1]]);
        }
        return points;
    }
    // ---- World copies ----------------------------------------------------------------------------
    // At low zoom several copies of the world show side by side, and a
    // track of several revolutions runs far past +-180 in its continuous
    // longitudes: every drawing is repeated a world apart wherever a copy of
    // it meets the drawn range (the view widened by half its width each
    // side, so that panning shows no gap before the next redraw).
    var MAX_COPIES = 64;
    var drawn = null;
    function viewRange() {
        var bounds = map.getBounds(), west = bounds.getWest(), east = bounds.getEast();
        if (!isFinite(west) || !isFinite(east) || east <= west) { west = -180; east = 180; }
        return [west, east];
    }
    function paddedRange(range) {
        var pad = Math.max((range[1] - range[0]) / 2, 1);
        return [range[0] - pad, range[1] + pad];
    }
    function drawnRange() {
        if (drawn === null) drawn = paddedRange(viewRange());
        return drawn;
    }
    // The shifts (multiples of 360) that bring [minLon, maxLon] into the drawn range.
    function shiftsFor(minLon, maxLon) {
        var range = drawnRange(), out = [];
        if (!isFinite(minLon) || !isFinite(maxLon)) return out;
        var first = Math.ceil((range[0] - maxLon) / 360), last = Math.floor((range[1] - minLon) / 360);
        for (var k = first; k <= last && out.length < MAX_COPIES; k++) out.push(360 * k);
        return out;
    }
    function lonExtent(rings) {
        var min = Infinity, max = -Infinity;
        rings.forEach(function (points) {
            points.forEach(function (p) { if (p[1] < min) min = p[1]; if (p[1] > max) max = p[1]; });
        });
        return [min, max];
    }
    // Rings (or lines) repeated at every shift they need.
    function wrappedAll(rings) {
        var extent = lonExtent(rings), out = [];
        shiftsFor(extent[0], extent[1]).forEach(function (shift) {
            rings.forEach(function (points) {
                out.push(shift === 0 ? points : points.map(function (p) { return [p[0], p[1] + shift]; }));
            });
        });
        return out;
    }
    function wrapped(points) { return wrappedAll([points]); }
    // "lat lon:lat lon:" as points with continuous longitudes.
    function parsePoints(text) {
        var points = [], previous = null;
        String(text).split(":").forEach(function (pair) {
            var parts = pair.trim().split(/\s+/);
            if (parts.length !== 2) return;
            var lat = parseFloat(parts[0]), lon = parseFloat(parts[1]);
            if (!isFinite(lat) || !isFinite(lon)) return;
            if (previous !== null) {
                while (lon - previous > 180) lon -= 360;
                while (lon - previous < -180) lon += 360;
            }
            previous = lon;
            points.push([lat, lon]);
        });
        return points;
    }

    // ---- Base map -------------------------------------------------------------------------------
    var styles = {zoom: 1, fillSeas: false, seas: "#000080", fillLand: false, land: "#007f00",
                  boundaries: false, internal: false, boundariesColour: "#808080", type: "ROADMAP"};
    var baseLayer = null;
    function rings(layer, wanted) {
        var out = [];
        ((window.SKYVANE_BASEMAP || {})[layer] || []).forEach(function (ring) {
            if (wanted.indexOf(ring[0]) < 0) return;
            var points = [];
            for (var i = 1; i + 1 < ring.length; i += 2) points.push([ring[i + 1], ring[i]]);
            out.push(points);
        });
        return out;
    }
    var landRings = rings("land", [1, 2]), lakeRings = rings("lakes", [1, 2]);
    var boundaryLines = rings("boundaries", [0, 1]), internalLines = rings("internal", [0, 1]);
    function drawBase() {
        if (baseLayer) map.removeLayer(baseLayer);
        baseLayer = L.layerGroup();
        var image = styles.type === "SATELLITE" || styles.type === "HYBRID";
        var sea = styles.fillSeas ? styles.seas : DEFAULT_SEA;
        var land = styles.fillLand ? styles.land : (styles.type === "TERRAIN" ? "#e6e2c8" : DEFAULT_LAND);
        var fill = {renderer: renderers.base, stroke: false, fillOpacity: 1, interactive: false};
        if (tileSource) {
            // The online tiles repeat themselves across the world copies.
            document.getElementById("map").style.background = DEFAULT_SEA;
            L.tileLayer(tileSource, {pane: "base", minZoom: 0, maxZoom: 12, crossOrigin: false,
                                     keepBuffer: 1}).addTo(baseLayer);
        } else if (image) {
            document.getElementById("map").style.background = "#000000";
            shiftsFor(-180, 180).forEach(function (shift) {
                L.imageOverlay("EarthDayMercator.jpg", [[-MERCATOR_LIMIT, shift - 180], [MERCATOR_LIMIT, shift + 180]],
                               {pane: "base", interactive: false}).addTo(baseLayer);
            });
        } else {
            document.getElementById("map").style.background = sea;
            L.polygon(wrappedAll(landRings), L.extend({fillColor: land}, fill)).addTo(baseLayer);
            L.polygon(wrappedAll(lakeRings), L.extend({fillColor: sea}, fill)).addTo(baseLayer);
        }
        var line = {renderer: renderers.base, color: styles.boundariesColour, weight: 1, fill: false,
                    interactive: false};
        if (styles.boundaries || (styles.type === "HYBRID" && !tileSource))
            L.polyline(wrappedAll(boundaryLines), line).addTo(baseLayer);
        if (styles.internal)
            L.polyline(wrappedAll(internalLines), line).addTo(baseLayer);
        baseLayer.addTo(map);
    }
    drawBase();

    // ---- Grid and night side -------------------------------------------------------------------
    var gridLayer = null, nightLayer = null, gridArgs = null, nightArgs = null;
    var gridLines = [];
    for (var gridLat = -75; gridLat <= 75; gridLat += 15) gridLines.push([[gridLat, -180], [gridLat, 180]]);
    for (var gridLon = -180; gridLon < 180; gridLon += 15)
        gridLines.push([[-MERCATOR_LIMIT, gridLon], [MERCATOR_LIMIT, gridLon]]);
    function drawGrid() {
        if (gridLayer) { map.removeLayer(gridLayer); gridLayer = null; }
        if (!gridArgs || !gridArgs.show) return;
        gridLayer = L.polyline(wrappedAll(gridLines), {renderer: renderers.grid, color: colour(gridArgs.colour),
                                                       opacity: gridArgs.alpha, weight: 1, interactive: false})
                        .addTo(map);
    }
    function drawNight() {
        if (nightLayer) { map.removeLayer(nightLayer); nightLayer = null; }
        if (!nightArgs || !nightArgs.show) return;
        var ring = smallCircle(-nightArgs.sunLat, nightArgs.sunLon + 180, nightArgs.radiusM / EARTH_RADIUS_M);
        nightLayer = L.polygon(wrapped(ring), {renderer: renderers.night, stroke: false,
                                               fillColor: colour(nightArgs.colour), fillOpacity: nightArgs.alpha,
                                               interactive: false}).addTo(map);
    }
    window.drawLonLatGrid = function (show, gridColour, alpha) {
        gridArgs = {show: show, colour: gridColour, alpha: alpha};
        drawGrid();
    };
    window.drawTerminator = function (show, sunLat, sunLon, nightColour, alpha, radiusM) {
        nightArgs = {show: show, sunLat: sunLat, sunLon: sunLon, colour: nightColour, alpha: alpha, radiusM: radiusM};
        drawNight();
    };

    // ---- Map and styles --------------------------------------------------------------------------
    var lookAt = null;
    window.setMinMaxZoomLevel = function (min, max) { map.setMinZoom(min); map.setMaxZoom(max); };
    window.setLookAt = function (lat, lon, altitude) {
        // The update's centre moves the map only when it moved; a pan by key
        // (three arguments) always does, at once.
        if (arguments.length < 3 && lookAt && lookAt[0] === lat && lookAt[1] === lon) return;
        lookAt = [lat, lon];
        map.setView([lat, lon], map.getZoom(), {animate: false});
    };
    window.setStyles = function (zoom, fillSeas, seas, fillLand, land, boundaries, internal, boundariesColour, type) {
        styles = {zoom: zoom, fillSeas: fillSeas, seas: colour(seas), fillLand: fillLand, land: colour(land),
                  boundaries: boundaries, internal: internal, boundariesColour: colour(boundariesColour),
                  type: String(type)};
        drawBase();
        if (map.getZoom() !== zoom) map.setZoom(zoom, {animate: false});
    };
    window.commandEnd = function () { skyvaneBatches += 1; };

    // ---- Objects ---------------------------------------------------------------------------------
    // Every table of the page is a Map: any name is an entry, "__proto__" too.
    var objects = {S: new Map(), B: new Map(), O: new Map()};
    var ALLOWED = {B: 1, I: 1, U: 1, BR: 1, P: 1, DIV: 1, SPAN: 1, TABLE: 1, TBODY: 1, TR: 1, TD: 1, TH: 1};
    // The host's HTML description with its plain formatting only: no
    // attributes, no scripts, no links.
    function sanitised(html) {
        var source = new DOMParser().parseFromString("<body>" + html + "</body>", "text/html").body;
        var target = document.createElement("div");
        (function copy(from, to) {
            from.childNodes.forEach(function (node) {
                if (node.nodeType === Node.TEXT_NODE) {
                    to.appendChild(document.createTextNode(node.nodeValue));
                } else if (node.nodeType === Node.ELEMENT_NODE) {
                    if (ALLOWED[node.nodeName]) {
                        var element = document.createElement(node.nodeName);
                        to.appendChild(element);
                        copy(node, element);
                    } else {
                        copy(node, to);
                    }
                }
            });
        })(source, target);
        return target;
    }
    function symbolIcon(path, halfSize, symbolColour, headingDeg) {
        var size = 2 * halfSize + 1;
        var svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
        svg.setAttribute("width", size);
        svg.setAttribute("height", size);
        svg.setAttribute("viewBox", "-1 -1 2 2");
        if (headingDeg) svg.style.transform = "rotate(" + Number(headingDeg) + "deg)";
        var shape = document.createElementNS("http://www.w3.org/2000/svg", "path");
        shape.setAttribute("d", String(path));
        shape.setAttribute("fill", "none");
        shape.setAttribute("stroke", colour(symbolColour));
        shape.setAttribute("stroke-width", "2");
        shape.setAttribute("vector-effect", "non-scaling-stroke");
        shape.setAttribute("shape-rendering", "crispEdges");
        svg.appendChild(shape);
        var holder = document.createElement("div");
        holder.appendChild(svg);
        return L.divIcon({className: "skyvane-marker", html: holder, iconSize: [size, size],
                          iconAnchor: [halfSize + 0.5, halfSize + 0.5]});
    }
    function labelElement(text, font) {
        var span = document.createElement("span");
        span.textContent = text;
        span.style.fontSize = Math.max(1, Number(font.size) || 12) + "px";
        span.style.fontFamily = '"' + String(font.name).replace(/["\\]/g, "") + '", sans-serif';
        span.style.fontWeight = font.bold ? "bold" : "normal";
        span.style.fontStyle = font.italic ? "italic" : "normal";
        return span;
    }
    function removeObject(kind, key) {
        var entry = objects[kind].get(String(key));
        if (!entry) return;
        entry.layers.forEach(function (layer) { map.removeLayer(layer); });
        if (entry.track) map.removeLayer(entry.track);
        objects[kind].delete(String(key));
    }
    // The marker (one per world copy), its label and footprints.
    function drawObject(kind, entry) {
        entry.layers.forEach(function (layer) { map.removeLayer(layer); });
        entry.layers = [];
        var o = entry.args;
        var halfSize = Math.max(1, Math.min(4096, Math.round(Number(o.symbolSize) || 1)));
        shiftsFor(o.lon, o.lon).forEach(function (shift) {
            // An icon holds its own element: one each.
            var marker = L.marker([o.lat, o.lon + shift], {icon: symbolIcon(o.path, halfSize, o.colour, 0),
                                                           keyboard: false});
            marker.on("click", function (event) {
                L.DomEvent.stopPropagation(event);
                host(kind === "S" ? "satellite" : kind === "B" ? "spiceBody" : "observer", kind + o.key);
                L.popup({maxWidth: 400}).setLatLng([o.lat, o.lon + shift]).setContent(sanitised(o.description))
                    .openOn(map);
            });
            if (o.label) {
                var label = labelElement(o.name, o.font);
                label.style.color = colour(o.colour);
                marker.bindTooltip(label, {permanent: true, direction: "right", offset: [halfSize, 0],
                                           className: "skyvane-label" + (o.opaque ? " opaque" : "")});
                marker.once("tooltipopen", function (event) {
                    event.tooltip.getElement().style.background = o.opaque ? colour(o.background) : "transparent";
                });
            }
            entry.layers.push(marker.addTo(map));
        });
        entry.markers = entry.layers.length;
        (o.radii || []).forEach(function (radius, i) {
            var filled = o.shadow && i === 0;
            if (!o.footprint && !filled) return;
            var ring = wrapped(smallCircle(o.lat, o.lon, radius / EARTH_RADIUS_M));
            entry.layers.push(L.polygon(ring, {renderer: renderers.footprints, color: colour(o.colour), weight: 1,
                                               stroke: !!o.footprint, fill: filled, fillColor: colour(o.colour),
                                               fillOpacity: o.opacity, interactive: false}).addTo(map));
        });
    }
    function drawTrack(entry) {
        if (entry.track) { map.removeLayer(entry.track); entry.track = null; }
        if (!entry.trackPoints || entry.trackPoints.length < 2) return;
        entry.track = L.polyline(wrapped(entry.trackPoints), {renderer: renderers.tracks,
                                                              color: colour(entry.trackColour), weight: 1,
                                                              interactive: false}).addTo(map);
    }
    function updateObject(kind, o) {
        var entry = objects[kind].get(String(o.key));
        if (!entry) {
            entry = {layers: [], track: null, trackPoints: null, trackColour: null};
            objects[kind].set(String(o.key), entry);
        }
        entry.args = o;
        entry.name = String(o.name);
        entry.lat = o.lat;
        entry.lon = o.lon;
        entry.altitude = o.altitude;
        entry.colour = colour(o.colour);
        entry.description = String(o.description);
        drawObject(kind, entry);
    }
    function font(size, bold, italic, name) { return {size: size, bold: !!bold, italic: !!italic, name: name}; }

    window.updateSatellite = function (key, label, opaque, fontSize, description, name, lat, lon, altitude, symbolColour,
                                       background, path, symbolSize, footprint, shadow, opacity, radii, bold, italic,
                                       fontName) {
        var list = String(radii).split(",").map(Number).filter(function (r) { return isFinite(r) && r > 0; });
        updateObject("S", {key: key, label: label, opaque: opaque, description: description, name: name, lat: lat,
                           lon: lon, altitude: altitude * 1000, colour: symbolColour, background: background,
                           path: path, symbolSize: symbolSize, footprint: footprint, shadow: shadow,
                           opacity: opacity, radii: list, font: font(fontSize, bold, italic, fontName)});
    };
    window.updateSatelliteTrack = function (key, trackColour, text) {
        var entry = objects.S.get(String(key));
        if (!entry) return;
        entry.trackPoints = parsePoints(text);
        entry.trackColour = trackColour;
        drawTrack(entry);
    };
    window.deleteSatellite = function (key) { removeObject("S", key); };
    window.updateSPICEBody = function (key, label, opaque, fontSize, description, name, lat, lon, altitude,
                                       symbolColour, background, path, symbolSize, bold, italic, fontName) {
        updateObject("B", {key: key, label: label, opaque: opaque, description: description, name: name, lat: lat,
                           lon: lon, altitude: altitude * 1000, colour: symbolColour, background: background,
                           path: path, symbolSize: symbolSize, font: font(fontSize, bold, italic, fontName)});
    };
    window.deleteSPICEBody = function (key) { removeObject("B", key); };
    window.updateObserver = function (key, label, opaque, fontSize, description, name, lat, lon, altitude,
                                      symbolColour, background, path, symbolSize, bold, italic, fontName) {
        updateObject("O", {key: key, label: label, opaque: opaque, description: description, name: name, lat: lat,
                           lon: lon, altitude: altitude, colour: symbolColour, background: background, path: path,
                           symbolSize: symbolSize, font: font(fontSize, bold, italic, fontName)});
    };
    window.deleteObserver = function (key) { removeObject("O", key); };

    // ---- User overlays ---------------------------------------------------------------------------
    // One canvas per kind, drawn in one pass after each batch of changes (at
    // most once a frame): a marker or line is drawn once for every copy of
    // the world that shows it, and nowhere else.
    var symbols = new Map(), lines = new Map(), texts = new Map();
    var overlayStats = {draws: 0, symbolMarks: 0, lineMarks: 0, textMarks: 0};
    var shapePaths = new Map();
    function shapePath(text) {
        var path = shapePaths.get(text);
        if (!path) {
            try { path = new Path2D(String(text)); } catch (e) { path = new Path2D(); }
            if (shapePaths.size > 64) shapePaths.clear();
            shapePaths.set(text, path);
        }
        return path;
    }
    // The shifts k (whole worlds of `world` pixels) that bring [from, to] into [0, width].
    function pixelShifts(from, to, width, world, pad) {
        var out = [];
        if (!isFinite(from) || !isFinite(to) || !(world > 0)) return out;
        var first = Math.ceil((-pad - to) / world), last = Math.floor((width + pad - from) / world);
        for (var k = first; k <= last && out.length < MAX_COPIES; k++) out.push(k * world);
        return out;
    }
    var OverlayCanvas = L.Layer.extend({
        initialize: function (paneName, paint) { this._paneName = paneName; this._paint = paint; },
        onAdd: function (m) {
            this._canvas = L.DomUtil.create("canvas", "skyvane-overlay-canvas");
            this._canvas.style.pointerEvents = "none";
            m.getPane(this._paneName).appendChild(this._canvas);
            m.on("moveend zoomend resize viewreset", this._reset, this);
            this._reset();
        },
        onRemove: function (m) {
            m.off("moveend zoomend resize viewreset", this._reset, this);
            L.DomUtil.remove(this._canvas);
        },
        _reset: function () {
            var size = map.getSize(), ratio = window.devicePixelRatio || 1;
            L.DomUtil.setPosition(this._canvas, map.containerPointToLayerPoint([0, 0]));
            this._canvas.width = Math.max(1, Math.round(size.x * ratio));
            this._canvas.height = Math.max(1, Math.round(size.y * ratio));
            this._canvas.style.width = size.x + "px";
            this._canvas.style.height = size.y + "px";
            scheduleOverlays();
        },
        draw: function () {
            if (!this._canvas) return;
            var size = map.getSize(), ratio = window.devicePixelRatio || 1;
            var context = this._canvas.getContext("2d");
            context.setTransform(ratio, 0, 0, ratio, 0, 0);
            context.clearRect(0, 0, size.x, size.y);
            this._paint(context, size);
        }
    });
    function worldPixels() { return 256 * Math.pow(2, map.getZoom()); }
    function paintLines(context, size) {
        var world = worldPixels(), marks = 0;
        context.lineWidth = 2;
        context.lineJoin = "round";
        lines.forEach(function (entry) {
            if (entry.points.length < 2) return;
            var projected = entry.points.map(function (p) { return map.latLngToContainerPoint([p[0], p[1]]); });
            var minX = Infinity, maxX = -Infinity;
            projected.forEach(function (p) { if (p.x < minX) minX = p.x; if (p.x > maxX) maxX = p.x; });
            context.strokeStyle = colour(entry.colour);
            pixelShifts(minX, maxX, size.x, world, 2).forEach(function (shift) {
                context.beginPath();
                projected.forEach(function (p, i) {
                    if (i === 0) context.moveTo(p.x + shift, p.y); else context.lineTo(p.x + shift, p.y);
                });
                context.stroke();
                marks += 1;
            });
        });
        overlayStats.lineMarks = marks;
    }
    function paintSymbols(context, size) {
        var world = worldPixels(), marks = 0;
        context.font = "12px sans-serif";
        context.textBaseline = "middle";
        symbols.forEach(function (entry) {
            var halfSize = Math.max(1, Math.min(4096, Math.round(5 * (Number(entry.size) || 1))));
            var at = map.latLngToContainerPoint([entry.lat, entry.lon]);
            if (!isFinite(at.x) || !isFinite(at.y) || at.y < -halfSize - 64 || at.y > size.y + halfSize + 64) return;
            var path = shapePath(entry.path), stroke = colour(entry.colour);
            var labels = entry.text.length > 0 ? entry.text.split("\n") : [];
            // A label reaches to the right of its marker.
            pixelShifts(at.x, at.x, size.x, world, halfSize + (labels.length ? 512 : 0)).forEach(function (shift) {
                var x = at.x + shift, y = at.y, scale = halfSize + 0.5;
                context.save();
                context.translate(x, y);
                if (entry.heading) context.rotate(Number(entry.heading) * RAD);
                context.scale(scale, scale);
                context.lineWidth = 2 / scale;
                context.strokeStyle = stroke;
                context.stroke(path);
                context.restore();
                context.fillStyle = stroke;
                labels.forEach(function (line, i) {
                    context.fillText(line, x + halfSize + 2, y + (i - (labels.length - 1) / 2) * 14);
                });
                marks += 1;
            });
        });
        overlayStats.symbolMarks = marks;
    }
    var lineCanvas = new OverlayCanvas("overlays", paintLines).addTo(map);
    var symbolCanvas = new OverlayCanvas("markerPane", paintSymbols).addTo(map);
    // The texts stand on the window, not on the map.
    var textCanvas = document.createElement("canvas");
    textCanvas.className = "skyvane-text-canvas";
    document.getElementById("texts").appendChild(textCanvas);
    function paintTexts() {
        var holder = document.getElementById("texts"), ratio = window.devicePixelRatio || 1;
        var width = holder.clientWidth, height = holder.clientHeight, marks = 0;
        textCanvas.width = Math.max(1, Math.round(width * ratio));
        textCanvas.height = Math.max(1, Math.round(height * ratio));
        textCanvas.style.width = width + "px";
        textCanvas.style.height = height + "px";
        var context = textCanvas.getContext("2d");
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        context.font = "12px sans-serif";
        context.textAlign = "center";
        context.textBaseline = "middle";
        texts.forEach(function (entry) {
            var linesOfText = entry.text.split("\n");
            context.fillStyle = colour("#" + entry.colour);
            linesOfText.forEach(function (line, i) {
                context.fillText(line, width * entry.x, height * entry.y + (i - (linesOfText.length - 1) / 2) * 14);
            });
            marks += 1;
        });
        overlayStats.textMarks = marks;
    }
    var overlaysPending = false;
    function drawOverlays() {
        overlaysPending = false;
        lineCanvas.draw();
        symbolCanvas.draw();
        paintTexts();
        overlayStats.draws += 1;
    }
    function scheduleOverlays() {
        if (overlaysPending) return;
        overlaysPending = true;
        window.requestAnimationFrame(drawOverlays);
    }
    map.on("resize", scheduleOverlays);
    function finite(value) { value = Number(value); return isFinite(value) ? value : 0; }

    window.updateSymbol = function (name, symbolColour, text, lat, lon, heading, path, size) {
        symbols.set(String(name), {lat: finite(lat), lon: finite(lon), heading: finite(heading), text: String(text),
                                   colour: symbolColour, path: String(path), size: size});
        scheduleOverlays();
    };
    window.updateLine = function (name, text, lineColour) {
        lines.set(String(name), {points: parsePoints(text), colour: lineColour});
        scheduleOverlays();
    };
    window.updateText = function (name, text, textColour, x, y) {
        texts.set(String(name), {text: String(text), colour: String(textColour), x: finite(x), y: finite(y)});
        scheduleOverlays();
    };
    function deleteFrom(table) {
        return function (name) { if (table.delete(String(name))) scheduleOverlays(); };
    }
    function clearAll(table) {
        return function () { table.clear(); scheduleOverlays(); };
    }
    window.deleteSymbol = deleteFrom(symbols);
    window.deleteLine = deleteFrom(lines);
    window.deleteText = deleteFrom(texts);
    window.deleteAllSymbols = clearAll(symbols);
    window.deleteAllLines = clearAll(lines);
    window.deleteAllTexts = clearAll(texts);

    // Everything again when the view leaves the range drawn, or shows far
    // less of it (after zooming in: fewer copies to keep). The overlays
    // follow the view on their own.
    function redrawIfNeeded() {
        var range = viewRange(), current = drawnRange(), width = range[1] - range[0];
        if (range[0] - width / 4 >= current[0] && range[1] + width / 4 <= current[1] &&
            4 * width >= current[1] - current[0])
            return;
        drawn = paddedRange(range);
        drawBase();
        drawGrid();
        drawNight();
        Object.keys(objects).forEach(function (kind) {
            objects[kind].forEach(function (entry) {
                drawObject(kind, entry);
                drawTrack(entry);
            });
        });
    }
    map.on("moveend zoomend resize", redrawIfNeeded);

    // ---- KML -------------------------------------------------------------------------------------
    function xml(text) {
        return String(text).replace(/[<>&"']/g, function (c) {
            return {"<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;", "'": "&apos;"}[c];
        });
    }
    // KML colours are aabbggrr.
    function kmlColour(css) { return "ff" + css.substr(5, 2) + css.substr(3, 2) + css.substr(1, 2); }
    function wrapLon(lon) { while (lon > 180) lon -= 360; while (lon < -180) lon += 360; return lon; }
    function buildKml() {
        var out = ['<?xml version="1.0" encoding="UTF-8"?>',
                   '<kml xmlns="http://www.opengis.net/kml/2.2">', "<Document>", "<name>Skyvane</name>"];
        [["S", "Satellites"], ["B", "Solar system bodies"], ["O", "Observers"]].forEach(function (kind) {
            out.push("<Folder><name>" + kind[1] + "</name>");
            objects[kind[0]].forEach(function (o) {
                out.push("<Placemark><name>" + xml(o.name) + "</name>",
                         "<description>" + xml(sanitised(o.description).textContent) + "</description>",
                         "<Style><IconStyle><color>" + kmlColour(o.colour) + "</color></IconStyle>" +
                         "<LineStyle><color>" + kmlColour(o.colour) + "</color></LineStyle></Style>",
                         "<Point><altitudeMode>absolute</altitudeMode><coordinates>" +
                         [o.lon, o.lat, o.altitude].join(",") + "</coordinates></Point></Placemark>");
                if (o.trackPoints && o.trackPoints.length > 1)
                    out.push("<Placemark><name>" + xml(o.name) + "</name><LineString><tessellate>1</tessellate>" +
                             "<coordinates>" + o.trackPoints.map(function (p) { return wrapLon(p[1]) + "," + p[0]; })
                                 .join(" ") + "</coordinates></LineString></Placemark>");
            });
            out.push("</Folder>");
        });
        out.push("</Document>", "</kml>", "");
        return out.join("\n");
    }
    window.saveKML = function (path) { return host("saveKML", path, buildKml()); };
    window.saveKMZ = function (path) { return host("saveKMZ", path, buildKml()); };

    // ---- Reports to the host ---------------------------------------------------------------------
    var pending = null;
    map.on("mousemove", function (event) {
        if (pending === null)
            window.requestAnimationFrame(function () {
                host("report", pending.lat, wrapLon(pending.lng));
                pending = null;
            });
        pending = event.latlng;
    });
    map.on("mouseout", function () { host("resetPosition"); });
    map.on("zoomend", function () { host("reportZoom", map.getZoom()); });
    map.on("click", function () { host("reset"); });

    // For the host's tests: what the page shows.
    // (Objects without a prototype: any name is an own key, "__proto__" too.)
    window.skyvaneState = function () {
        var out = {objects: Object.create(null), symbols: Object.create(null), lines: Object.create(null),
                   texts: Object.create(null), zoom: map.getZoom(), styles: styles, center: map.getCenter(),
                   batches: skyvaneBatches, drawn: drawnRange(), tiles: tileSource,
                   overlays: {draws: overlayStats.draws, pending: overlaysPending, symbolMarks: overlayStats.symbolMarks,
                              lineMarks: overlayStats.lineMarks, textMarks: overlayStats.textMarks}};
        Object.keys(objects).forEach(function (kind) {
            objects[kind].forEach(function (o, key) {
                out.objects[kind + key] = {name: o.name, lat: o.lat, lon: o.lon, markers: o.markers,
                                           track: o.trackPoints ? o.trackPoints.length : 0};
            });
        });
        symbols.forEach(function (v, k) { out.symbols[k] = {lat: v.lat, lon: v.lon}; });
        lines.forEach(function (v, k) { out.lines[k] = v.points.length; });
        texts.forEach(function (v, k) { out.texts[k] = v.text; });
        return JSON.stringify(out);
    };
    host("loaded");
})();

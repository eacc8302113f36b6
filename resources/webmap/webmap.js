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
    // The ring three times, a world apart, so that it shows across the edge.
    function wrapped(points) {
        return [-360, 0, 360].map(function (shift) {
            return points.map(function (p) { return [p[0], p[1] + shift]; });
        });
    }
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
        document.getElementById("map").style.background = image ? "#000000" : sea;
        var fill = {renderer: renderers.base, stroke: false, fillOpacity: 1, interactive: false};
        if (image) {
            L.imageOverlay("EarthDayMercator.jpg", [[-MERCATOR_LIMIT, -180], [MERCATOR_LIMIT, 180]],
                           {pane: "base", interactive: false}).addTo(baseLayer);
        } else {
            L.polygon(landRings, L.extend({fillColor: land}, fill)).addTo(baseLayer);
            L.polygon(lakeRings, L.extend({fillColor: sea}, fill)).addTo(baseLayer);
        }
        var line = {renderer: renderers.base, color: styles.boundariesColour, weight: 1, fill: false,
                    interactive: false};
        if (styles.boundaries || styles.type === "HYBRID")
            L.polyline(boundaryLines, line).addTo(baseLayer);
        if (styles.internal)
            L.polyline(internalLines, line).addTo(baseLayer);
        baseLayer.addTo(map);
    }
    drawBase();

    // ---- Grid and night side -------------------------------------------------------------------
    var gridLayer = null, nightLayer = null;
    window.drawLonLatGrid = function (show, gridColour, alpha) {
        if (gridLayer) { map.removeLayer(gridLayer); gridLayer = null; }
        if (!show) return;
        var lines = [];
        for (var lat = -75; lat <= 75; lat += 15) lines.push([[lat, -540], [lat, 540]]);
        for (var lon = -540; lon <= 540; lon += 15) lines.push([[-MERCATOR_LIMIT, lon], [MERCATOR_LIMIT, lon]]);
        gridLayer = L.polyline(lines, {renderer: renderers.grid, color: colour(gridColour), opacity: alpha,
                                       weight: 1, interactive: false}).addTo(map);
    };
    window.drawTerminator = function (show, sunLat, sunLon, nightColour, alpha, radiusM) {
        if (nightLayer) { map.removeLayer(nightLayer); nightLayer = null; }
        if (!show) return;
        var ring = smallCircle(-sunLat, sunLon + 180, radiusM / EARTH_RADIUS_M);
        nightLayer = L.polygon(wrapped(ring), {renderer: renderers.night, stroke: false, fillColor: colour(nightColour),
                                               fillOpacity: alpha, interactive: false}).addTo(map);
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
    var objects = {S: {}, B: {}, O: {}};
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
        var entry = objects[kind][key];
        if (!entry) return;
        entry.layers.forEach(function (layer) { map.removeLayer(layer); });
        if (entry.track) map.removeLayer(entry.track);
        delete objects[kind][key];
    }
    function updateObject(kind, o) {
        var entry = objects[kind][o.key];
        var track = entry ? entry.track : null;
        if (entry) entry.layers.forEach(function (layer) { map.removeLayer(layer); });
        entry = objects[kind][o.key] = {layers: [], track: track, name: String(o.name), lat: o.lat, lon: o.lon,
                                        altitude: o.altitude, colour: colour(o.colour), description: String(o.description)};
        var halfSize = Math.max(1, Math.min(4096, Math.round(Number(o.symbolSize) || 1)));
        var marker = L.marker([o.lat, o.lon], {icon: symbolIcon(o.path, halfSize, o.colour, 0), keyboard: false});
        marker.on("click", function (event) {
            L.DomEvent.stopPropagation(event);
            host(kind === "S" ? "satellite" : kind === "B" ? "spiceBody" : "observer", kind + o.key);
            L.popup({maxWidth: 400}).setLatLng([o.lat, o.lon]).setContent(sanitised(o.description)).openOn(map);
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
        (o.radii || []).forEach(function (radius, i) {
            var ring = wrapped(smallCircle(o.lat, o.lon, radius / EARTH_RADIUS_M));
            var filled = o.shadow && i === 0;
            if (!o.footprint && !filled) return;
            entry.layers.push(L.polygon(ring, {renderer: renderers.footprints, color: colour(o.colour), weight: 1,
                                               stroke: !!o.footprint, fill: filled, fillColor: colour(o.colour),
                                               fillOpacity: o.opacity, interactive: false}).addTo(map));
        });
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
        var entry = objects.S[key];
        if (!entry) return;
        if (entry.track) { map.removeLayer(entry.track); entry.track = null; }
        var points = parsePoints(text);
        entry.trackPoints = points;
        if (points.length < 2) return;
        entry.track = L.polyline(wrapped(points), {renderer: renderers.tracks, color: colour(trackColour), weight: 1,
                                                   interactive: false}).addTo(map);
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
    var symbols = {}, lines = {}, texts = {};
    function dropOverlay(table, name) {
        var entry = table[name];
        if (!entry) return;
        if (entry.layer) map.removeLayer(entry.layer);
        if (entry.element) entry.element.remove();
        delete table[name];
    }
    window.updateSymbol = function (name, symbolColour, text, lat, lon, heading, path, size) {
        dropOverlay(symbols, name);
        var halfSize = Math.max(1, Math.min(4096, Math.round(5 * (Number(size) || 1))));
        var marker = L.marker([lat, lon], {icon: symbolIcon(path, halfSize, symbolColour, heading), keyboard: false,
                                           interactive: false, pane: "markerPane"});
        if (String(text).length > 0) {
            var label = labelElement(text, font(12, false, false, "sans-serif"));
            label.style.color = colour(symbolColour);
            marker.bindTooltip(label, {permanent: true, direction: "right", offset: [halfSize, 0],
                                       className: "skyvane-label"});
        }
        symbols[name] = {layer: marker.addTo(map), lat: lat, lon: lon, heading: heading, text: String(text)};
    };
    window.updateLine = function (name, text, lineColour) {
        dropOverlay(lines, name);
        var points = parsePoints(text);
        lines[name] = {layer: L.polyline(wrapped(points), {renderer: renderers.overlays, color: colour(lineColour),
                                                           weight: 2, interactive: false}).addTo(map),
                       points: points};
    };
    window.updateText = function (name, text, textColour, x, y) {
        dropOverlay(texts, name);
        var element = document.createElement("div");
        element.className = "skyvane-text";
        element.textContent = String(text);
        element.style.color = colour("#" + textColour);
        element.style.left = (100 * Number(x)) + "%";
        element.style.top = (100 * Number(y)) + "%";
        document.getElementById("texts").appendChild(element);
        texts[name] = {element: element, text: String(text)};
    };
    window.deleteSymbol = function (name) { dropOverlay(symbols, name); };
    window.deleteLine = function (name) { dropOverlay(lines, name); };
    window.deleteText = function (name) { dropOverlay(texts, name); };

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
            Object.keys(objects[kind[0]]).forEach(function (key) {
                var o = objects[kind[0]][key];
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
                host("report", pending.lat, pending.lng);
                pending = null;
            });
        pending = event.latlng;
    });
    map.on("mouseout", function () { host("resetPosition"); });
    map.on("zoomend", function () { host("reportZoom", map.getZoom()); });
    map.on("click", function () { host("reset"); });

    // For the host's tests: what the page shows.
    window.skyvaneState = function () {
        var out = {objects: {}, symbols: {}, lines: {}, texts: {}, zoom: map.getZoom(), styles: styles,
                   center: map.getCenter(), batches: skyvaneBatches};
        Object.keys(objects).forEach(function (kind) {
            Object.keys(objects[kind]).forEach(function (key) {
                var o = objects[kind][key];
                out.objects[kind + key] = {name: o.name, lat: o.lat, lon: o.lon,
                                           track: o.trackPoints ? o.trackPoints.length : 0};
            });
        });
        Object.keys(symbols).forEach(function (k) { out.symbols[k] = {lat: symbols[k].lat, lon: symbols[k].lon}; });
        Object.keys(lines).forEach(function (k) { out.lines[k] = lines[k].points.length; });
        Object.keys(texts).forEach(function (k) { out.texts[k] = texts[k].text; });
        return JSON.stringify(out);
    };
    host("loaded");
})();

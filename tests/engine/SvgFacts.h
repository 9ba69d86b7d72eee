// What the SVG writer's documents are made of, as the program runs' tests check them: the head,
// the style sheet, the metadata and the drawing with one group per layer.
#pragma once

#include <pugixml.hpp>
#include <set>
#include <string>

namespace kvtest {

struct SvgFacts {
  std::string error;  // empty when the document is well-formed and complete
  std::set<std::string> layers;
  size_t shapes = 0;
};

inline SvgFacts Inspect(const std::string& text) {
  SvgFacts facts;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    facts.error = std::string("not well-formed: ") + parsed.description() + " at " + std::to_string(parsed.offset);
    return facts;
  }
  const pugi::xml_node svg = doc.child("svg");
  if (!svg) return facts.error = "no svg root", facts;
  if (std::string(svg.attribute("xmlns").value()) != "http://www.w3.org/2000/svg") facts.error = "no SVG namespace";
  if (!svg.attribute("xmlns:pwjs")) facts.error = "no pwjs namespace";
  if (!svg.attribute("viewBox")) facts.error = "no viewBox";
  if (!svg.child("defs").find_child_by_attribute("style", "id", "pw_styles")) facts.error = "no style sheet";
  if (!svg.child("metadata")) facts.error = "no metadata";
  const pugi::xml_node drawing = svg.find_child_by_attribute("g", "id", "pw_main_drawing");
  if (!drawing) facts.error = "no drawing group";
  for (pugi::xml_node layer : drawing.children("g")) {
    const pugi::xml_attribute name = layer.attribute("pwjs:layerName");
    if (!name || std::string(layer.attribute("id").value()).rfind("layer_", 0) != 0) {
      facts.error = "a group of the drawing is not a layer group";
      continue;
    }
    facts.layers.insert(name.value());
  }
  for (const char* kind : {"path", "line", "circle", "ellipse", "text", "polyline", "polygon", "image", "use", "rect"})
    facts.shapes += drawing.select_nodes((std::string(".//") + kind).c_str()).size();
  return facts;
}

}  // namespace kvtest

#include "PlanTree.h"

namespace kestrin::sim {

namespace {

void Lay(const PlanNode& node, std::optional<long> parent, long position,
         std::vector<PlanStep>& out) {
  PlanStep step;
  step.operation = node.operation;
  step.options = node.options;
  step.objectOwner = node.objectOwner;
  step.objectName = node.objectName;
  step.objectType = node.objectType;
  step.id = static_cast<int>(out.size());
  step.parentId = parent;
  step.searchColumns = node.searchColumns;
  step.objectInstance = node.instance;
  if (parent) {
    step.optimizer = node.analyzed ? "ANALYZED" : "";
    step.position = position;
  }
  const long id = step.id;
  out.push_back(std::move(step));
  long childPosition = 0;
  for (const auto& child : node.children) {
    Lay(*child, id, ++childPosition, out);
  }
}

}  // namespace

NodePtr MakeNode(std::string operation, std::string options) {
  auto node = std::make_unique<PlanNode>();
  node->operation = std::move(operation);
  node->options = std::move(options);
  return node;
}

NodePtr Over(std::string operation, std::string options, NodePtr child) {
  NodePtr node = MakeNode(std::move(operation), std::move(options));
  node->children.push_back(std::move(child));
  return node;
}

NodePtr Over(std::string operation, std::string options, std::vector<NodePtr> children) {
  NodePtr node = MakeNode(std::move(operation), std::move(options));
  node->children = std::move(children);
  return node;
}

NodePtr Clone(const PlanNode& node) {
  auto copy = std::make_unique<PlanNode>();
  copy->operation = node.operation;
  copy->options = node.options;
  copy->objectOwner = node.objectOwner;
  copy->objectName = node.objectName;
  copy->objectType = node.objectType;
  copy->analyzed = node.analyzed;
  copy->instance = node.instance;
  copy->searchColumns = node.searchColumns;
  for (const auto& child : node.children) {
    copy->children.push_back(Clone(*child));
  }
  return copy;
}

std::vector<PlanStep> LayOut(const PlanNode& root, const std::string& optimizer) {
  std::vector<PlanStep> steps;
  Lay(root, std::nullopt, 0, steps);
  steps[0].optimizer = optimizer;
  return steps;
}

}  // namespace kestrin::sim
